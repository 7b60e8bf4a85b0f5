#pragma once
// A read-only text box that shows control characters (ESC of JIS text, for example) as their
// visible pictures (U+2400 block) while a copy, drag or text() still gives the real characters.
// Line ends show as line ends.

#include <QPlainTextEdit>

namespace kel::ui {

class ControlPictureBox : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit ControlPictureBox(QWidget* parent = nullptr);

  // The real text (LF line ends as the box holds them).
  void set_text(const QString& text);
  const QString& text() const { return text_; }

  // The text as shown: each control character other than LF becomes its picture, one character
  // for one, so that positions of the shown and the real text agree.
  static QString shown_text(const QString& text);

 protected:
  QMimeData* createMimeDataFromSelection() const override;

 private:
  QString text_;
};

}  // namespace kel::ui
