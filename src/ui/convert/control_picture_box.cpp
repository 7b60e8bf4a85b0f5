/*
 * Keeps the real text beside a shown copy with pictures for control characters, and copies
 * selections from the real one.
 */
#include "ui/convert/control_picture_box.h"

#include <QMimeData>
#include <QTextCursor>

namespace kel::ui {

ControlPictureBox::ControlPictureBox(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

QString ControlPictureBox::shown_text(const QString& text) {
  QString shown = text;
  for (QChar& c : shown) {
    const char16_t u = c.unicode();
    // ESC, 0x1B, becomes U+241B and a tab U+2409; DEL lies outside that run and needs its own
    // case.
    if (u < 0x20 && u != u'\n')
      c = QChar(char16_t(0x2400 + u));
    else if (u == 0x7F)
      c = QChar(char16_t(0x2421));
  }
  return shown;
}

void ControlPictureBox::set_text(const QString& text) {
  text_ = text;
  setPlainText(shown_text(text));
}

QMimeData* ControlPictureBox::createMimeDataFromSelection() const {
  const QTextCursor cursor = textCursor();
  const int start = cursor.selectionStart();
  const int end = cursor.selectionEnd();
  auto* data = new QMimeData;
  // A selection from 3 to 5 takes two characters of text_ from position 3.
  data->setText(text_.mid(start, end - start));
  return data;
}

}  // namespace kel::ui
