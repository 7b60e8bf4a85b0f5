#pragma once
// Placing a top-level window over another one.

class QWidget;

namespace kel::ui {

// Moves `window` so that it is centred over `over` (its frame), with left and top at least 0.
// Without `over` the window keeps its place.
void place_Centred(QWidget* window, const QWidget* over);

}  // namespace kel::ui
