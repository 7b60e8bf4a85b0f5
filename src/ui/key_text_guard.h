#pragma once
// KeyTextGuard: a key pressed with Alt or Ctrl never types text into a field. On X11 such a key
// still carries its letter (Alt+E arrives with the text "e"), and Qt's line and text editors insert
// it when no shortcut took the key. The guard, an application-wide event filter, hands such a key
// to the field without its text: the field's own key bindings (copy, paste, select all, moving)
// and the parents' handling still see it, nothing is inserted. AltGr is not affected (X11 reports
// it as a group switch, not as Alt), nor is text from an input method.

#include <QObject>

namespace kel::ui {

class KeyTextGuard : public QObject {
  Q_OBJECT
 public:
  // Installs itself on the application; it lives (and guards) as long as `owner`.
  explicit KeyTextGuard(QObject* owner);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kel::ui
