/*
 * Computes positions and sizes in twips from plain numbers, without state, so the same input gives
 * the same layout.
 */
#include "ui/browser/layout_rules.h"

#include <cmath>

namespace kel::ui {

double round_half_even(double value) {
  const double floor = std::floor(value);
  const double diff = value - floor;
  if (diff < 0.5) return floor;
  if (diff > 0.5) return floor + 1;
  // A tie goes to the even neighbour: 2.5 has floor 2 and stays 2, while 3.5 has floor 3 and
  // becomes 4.
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

BrowserLayout compute_Layout(const LayoutInput& in) {
  BrowserLayout out;
  out.x0 = in.treeVisible ? in.treeWidth : 0;
  out.w = in.treeVisible ? in.windowWidth - in.treeWidth : in.windowWidth;
  if (out.w < 0) out.w = 0;
  out.headerLeft = out.x0;
  out.headerWidth = out.w;

  const double fw = out.headerWidth;
  out.navigationLeft = fw - 1200;
  out.positionLeft = fw - 1210;

  // At the design width of 9420 these give 4710 - 570 = 4140, 4710 + 240 = 4950 and 6400 / 2 =
  // 3200, the geometry in the design tables.
  const double b = round_half_even(fw / 2 - 570);
  const double c = round_half_even(fw / 2 + 240);
  double d = round_half_even((fw - 3020) / 2);
  if (d < 0) d = 0;
  out.keyRightLeft = b < 0 ? 0 : b;
  out.boxRightLeft = c;
  out.boxWidth = d;

  out.body = {out.x0, in.bodyTop, out.w, in.windowHeight - in.bodyTop};
  out.treeHeight = in.windowHeight - in.treeTop;
  return out;
}

bool splitter_PressStartsDrag(double x, double treeWidth) { return x > treeWidth - 150; }

bool splitter_ShowsSizingPointer(double x, double treeWidth) { return treeWidth - 150 < x && x < treeWidth - 110; }

double splitter_DragTreeWidth(double x, double windowWidth) {
  if (windowWidth - x < 600) return windowWidth - 600;
  if (x < 600) return 600;
  return x;
}

}  // namespace kel::ui
