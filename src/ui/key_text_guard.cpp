/*
 * Watches the key presses of the whole application and, when a text field would get a command key
 * carrying printable text, delivers a textless copy in its place and stops the original.
 */
#include "ui/key_text_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kel::ui {

namespace {

bool is_text_field(const QObject* object) {
  return qobject_cast<const QLineEdit*>(object) != nullptr || qobject_cast<const QPlainTextEdit*>(object) != nullptr ||
         qobject_cast<const QTextEdit*>(object) != nullptr || qobject_cast<const QAbstractSpinBox*>(object) != nullptr;
}

// Control characters do not count: a Ctrl+C that carries the character 3 passes through unchanged.
bool has_printable_text(const QKeyEvent* key) {
  for (const QChar c : key->text()) {
    if (c.isPrint()) return true;
  }
  return false;
}

}  // namespace

KeyTextGuard::KeyTextGuard(QObject* owner) : QObject(owner) { QCoreApplication::instance()->installEventFilter(this); }

bool KeyTextGuard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  constexpr Qt::KeyboardModifiers kCommandKeys = Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier;
  if (!(key->modifiers() & kCommandKeys) || !has_printable_text(key) || !is_text_field(watched)) return false;
  QKeyEvent without_text(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                         key->nativeModifiers(), QString(), key->isAutoRepeat(), key->count());
  // The copy runs through this same filter again; its empty text makes has_printable_text false,
  // so it goes on to the field and the recursion ends there.
  QCoreApplication::sendEvent(watched, &without_text);
  event->setAccepted(without_text.isAccepted());
  return true;
}

}  // namespace kel::ui
