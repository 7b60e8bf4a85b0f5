/*
 * Finds the logical resolution for a widget, falling back to the primary screen and then to 96
 * dpi, and passes it to the header's plain twips and pixel conversions.
 */
#include "ui/browser/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kel::ui {

double logical_dpi(const QWidget* widget) {
  if (widget != nullptr) {
    const int dpi = widget->logicalDpiX();
    if (dpi > 0) return dpi;
  }
  if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->logicalDotsPerInchX();
  return 96.0;
}

int twips_to_px(const QWidget* widget, double twips) { return twips_to_px(twips, logical_dpi(widget)); }

double px_to_twips(const QWidget* widget, double px) { return px_to_twips(px, logical_dpi(widget)); }

}  // namespace kel::ui
