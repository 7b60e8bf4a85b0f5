#include "ui/browser/field_box.h"

#include <QFocusEvent>
#include <QTimer>

namespace kel::ui {

FieldBox::FieldBox(int index, QWidget* parent) : QLineEdit(parent), index_(index) {
  setObjectName(QStringLiteral("Text2_%1").arg(index));
  setProperty("index", index);
}

void FieldBox::show_value(const std::u16string& text) {
  shown_ = text;
  setText(QString::fromStdU16String(text));  // clears the modified flag
  setCursorPosition(0);
}

bool FieldBox::user_changed() const { return isModified() && text().toStdU16String() != shown_; }

void FieldBox::rewrite_text(const QString& text) {
  const bool modified = isModified();
  setText(text);
  setModified(modified);
}

void FieldBox::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
  // After the mouse press has placed the cursor, so that a click also selects the whole text.
  QTimer::singleShot(0, this, [this] {
    if (hasFocus()) selectAll();
  });
  selectAll();
}

void FieldBox::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
  emit left(index_);
}

}  // namespace kel::ui
