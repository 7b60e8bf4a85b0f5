#pragma once
// DocumentFinder: the editor's plain find (not case-sensitive, not whole words, no match across a
// line end) over a large document. The document's text is copied once into a flat buffer and kept
// until the document changes, so repeated finds in a long list scan one contiguous string instead
// of making a string of every line as QTextDocument::find does.

#include <QObject>
#include <QString>
#include <QTextCursor>

class QTextDocument;

namespace kel::ui {

class DocumentFinder : public QObject {
  Q_OBJECT
 public:
  explicit DocumentFinder(QTextDocument* document);

  // The first match of `needle` that starts at `from` or later and ends at `end` or before (-1: the
  // end of the text), as a cursor selecting it; a null cursor when there is none or the needle is
  // empty. Matches as QTextDocument::find does with no flags.
  QTextCursor find(const QString& needle, int from, int end = -1);

 private:
  const QString& text();

  QTextDocument* document_;
  QString text_;  // the document's characters, positions as in the document; valid while !stale_
  bool stale_ = true;
};

}  // namespace kel::ui
