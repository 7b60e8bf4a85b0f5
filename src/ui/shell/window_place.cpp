/*
 * Centres a window over another widget: over a top-level one by its outer frame, over a child
 * widget by its centre on the screen.
 */
#include "ui/shell/window_place.h"

#include <QWidget>
#include <algorithm>

namespace kel::ui {

void place_Centred(QWidget* window, const QWidget* over) {
  if (window == nullptr || over == nullptr) return;
  const QRect frame = over->window()->frameGeometry();
  const QPoint centre = over->mapToGlobal(over->rect().center());
  const QSize size = window->frameGeometry().size();
  // With frame left 100 and width 800, a window 300 wide goes to 100 + 250 = 350.
  const int left =
      (over->isWindow() ? frame.left() + (frame.width() - size.width()) / 2 : centre.x() - size.width() / 2);
  const int top =
      (over->isWindow() ? frame.top() + (frame.height() - size.height()) / 2 : centre.y() - size.height() / 2);
  window->move(std::max(0, left), std::max(0, top));
}

}  // namespace kel::ui
