#include "ui/editor/document_finder.h"

#include <QTextDocument>
#include <algorithm>

namespace kel::ui {

DocumentFinder::DocumentFinder(QTextDocument* document) : QObject(document), document_(document) {
  connect(document, &QTextDocument::contentsChanged, this, [this] {
    stale_ = true;
    text_.clear();  // the copy is not kept beside a changed document
  });
}

const QString& DocumentFinder::text() {
  if (stale_) {
    // Line ends stay paragraph separators (a needle never matches across them); a no-break space
    // reads as a space, as in the document's own find.
    text_ = document_->toRawText();
    std::replace(text_.begin(), text_.end(), QChar(QChar::Nbsp), QChar(u' '));
    stale_ = false;
  }
  return text_;
}

QTextCursor DocumentFinder::find(const QString& needle, int from, int end) {
  if (needle.isEmpty() || needle.contains(QChar::ParagraphSeparator)) return {};
  const QString& all = text();
  // The document's last paragraph separator is no character of the text.
  const qsizetype length = std::min<qsizetype>(all.size(), std::max(0, document_->characterCount() - 1));
  const qsizetype limit = end < 0 ? length : std::min<qsizetype>(end, length);
  from = std::max(from, 0);
  if (from + needle.size() > limit) return {};
  const qsizetype at = QStringView(all).first(limit).indexOf(needle, from, Qt::CaseInsensitive);
  if (at < 0) return {};
  QTextCursor found(document_);
  found.setPosition(static_cast<int>(at));
  found.setPosition(static_cast<int>(at + needle.size()), QTextCursor::KeepAnchor);
  return found;
}

}  // namespace kel::ui
