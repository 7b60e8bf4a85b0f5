#pragma once
// Twips: window positions and sizes of the browser are kept in twips (1440 per logical inch), as
// the stored settings are; widgets get pixels of the screen's logical resolution.

#include <cmath>

class QWidget;

namespace kel::ui {

inline constexpr double kTwipsPerInch = 1440.0;

// Pixels for `twips` at `dpi` logical dots per inch, rounded to the nearest pixel.
inline int twips_to_px(double twips, double dpi) { return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch)); }

// Twips for `px` pixels at `dpi`.
inline double px_to_twips(double px, double dpi) { return px * kTwipsPerInch / dpi; }

// The logical resolution a widget is shown at (horizontal; the screens in use are square).
double logical_dpi(const QWidget* widget);

// Shorthands over a widget's resolution.
int twips_to_px(const QWidget* widget, double twips);
double px_to_twips(const QWidget* widget, double px);

}  // namespace kel::ui
