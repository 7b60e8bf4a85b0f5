#pragma once
// The browser's layout rules in twips, apart from any widget: the design geometry of the controls,
// the resize layout (header panel, field boxes, key buttons, navigation and position controls,
// tree, body view and data sheet) and the splitter at the tree's right edge.

namespace kel::ui {

struct TwipsRect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;

  bool operator==(const TwipsRect&) const = default;
};

// Design geometry (left, top, width, height) in the browser's own coordinates. The toolbar sits in
// the frame above the browser, so these tops are the design tops less the part of the window the
// toolbar covered (kToolbarCover).
namespace design {
inline constexpr double kToolbarCover = 360;
inline constexpr TwipsRect kHeaderPanel{0, 360 - kToolbarCover, 9420, 1215};
// Inside the header panel.
inline constexpr TwipsRect kFieldBox[6] = {{900, 180, 900, 300},   {900, 510, 3200, 300},  {900, 840, 3200, 300},
                                           {4950, 180, 3200, 300}, {4950, 510, 3200, 300}, {4950, 840, 3200, 300}};
inline constexpr TwipsRect kKeyButton[6] = {{90, 240, 855, 255},   {90, 540, 855, 255},   {90, 870, 855, 255},
                                            {4140, 240, 855, 255}, {4140, 540, 855, 255}, {4140, 870, 855, 255}};
inline constexpr TwipsRect kNavigation{8220, 150, 1140, 450};
inline constexpr TwipsRect kPositionBox{8210, 570, 1140, 300};
// In the browser.
inline constexpr double kTreeTop = 420 - kToolbarCover;
inline constexpr double kTreeHeight = 6760;
inline constexpr TwipsRect kBodyView{1800, 1560 - kToolbarCover, 9360, 5565};
inline constexpr TwipsRect kProgressPanel{2280, 3000 - kToolbarCover, 4815, 1815};
inline constexpr TwipsRect kOpenDataPanel{2130, 1950 - kToolbarCover, 4500, 4575};
// Where the browser load puts the open-data panel (left 1800, top 600).
inline constexpr double kOpenDataPanelLoadLeft = 1800;
inline constexpr double kOpenDataPanelLoadTop = 600 - kToolbarCover;
}  // namespace design

// Round to the nearest integer, halves to the even neighbour.
double round_half_even(double value);

struct LayoutInput {
  double windowWidth = 0;
  double windowHeight = 0;
  double treeWidth = 1800;
  bool treeVisible = true;
  double headerTop = design::kHeaderPanel.top;
  double bodyTop = design::kBodyView.top;
  double treeTop = design::kTreeTop;
};

struct BrowserLayout {
  double x0 = 0;              // left edge of the right-hand area
  double w = 0;               // width of the right-hand area (never negative)
  double headerLeft = 0;      // header panel left (= x0)
  double headerWidth = 0;     // header panel width (= w)
  double navigationLeft = 0;  // inside the header panel
  double positionLeft = 0;
  double keyRightLeft = 0;  // key buttons 件名, 宛先, CC (b, never negative)
  double boxRightLeft = 0;  // 件名, 宛先, ＣＣ boxes (c)
  double boxWidth = 0;      // 差出人, 日時, 件名, 宛先, ＣＣ boxes (d, never negative)
  TwipsRect body;           // body view and data sheet
  double treeHeight = 0;
};

// The resize layout, run when the window's size changes, after the tree toggle and after a drag.
BrowserLayout compute_Layout(const LayoutInput& in);

// The splitter: `x` is the pointer position measured from the tree's left edge.
// A press starts a drag when x > tree width - 150.
bool splitter_PressStartsDrag(double x, double treeWidth);
// The west-east sizing pointer shows while tree width - 150 < x < tree width - 110.
bool splitter_ShowsSizingPointer(double x, double treeWidth);
// Tree width during a drag: kept 600 twips away from either edge of the window.
double splitter_DragTreeWidth(double x, double windowWidth);

}  // namespace kel::ui
