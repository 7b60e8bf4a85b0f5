#include "ui/browser/body_view.h"

#include <QFocusEvent>
#include <QTextDocument>

namespace kel::ui {

BodyView::BodyView(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("RichTextBox1"));
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setTabChangesFocus(false);
  connect(this, &QPlainTextEdit::textChanged, this, &BodyView::bodyTextChanged);
}

void BodyView::set_body(const std::u16string& text) {
  given_ = text;
  // The widget keeps lines apart by itself; every line end is shown as one break.
  QString shown = QString::fromStdU16String(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  setPlainText(shown);  // resets the document's modified state and undo history
}

bool BodyView::user_edited() const { return document()->isModified(); }

void BodyView::mark_saved(const std::u16string& text) {
  given_ = text;
  document()->setModified(false);
}

std::u16string BodyView::body() const {
  if (!user_edited()) return given_;
  QString text = toPlainText();
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return text.toStdU16String();
}

// Focus that leaves for a popup menu or another window comes back to the same control: only a
// move between controls of the browser counts as gaining or losing the focus.
static bool moves_between_controls(const QFocusEvent* event) {
  return event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
}

void BodyView::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  if (moves_between_controls(event)) emit focusGained();
}

void BodyView::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  if (moves_between_controls(event)) emit focusLost();
}

}  // namespace kel::ui
