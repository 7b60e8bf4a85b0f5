// The browser's layout and splitter rules, the tree toggle, font sizes, the font dialog and full
// screen.

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QToolBar>

#include "app/store/settings_store.h"
#include "jcode/utf8.h"
#include "ui/browser/body_view.h"
#include "ui/browser/data_sheet.h"
#include "ui/browser/data_tree.h"
#include "ui/browser/field_box.h"
#include "ui/browser/layout_rules.h"
#include "ui/browser/navigation_bar.h"
#include "ui/browser/position_text.h"
#include "ui/browser/twips.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

// ---- The rules alone.

struct LayoutCase {
  // Names the test instance through the generator at the end of the suite below, so a failing case
  // is reported by this word instead of by an index.
  const char* name;
  // Widths and positions in this table are in twips, and the expected values are compared exactly.
  double window_width;
  double tree_width;
  // When false, the tree width takes no part in the result: x0 becomes 0 and w is the whole window
  // width, even though tree_width is still passed in.
  bool tree_visible;
  // Expected results: x0 and w are the left edge and width of the right-hand area, b the left edge
  // of the right-hand key buttons, c that of the right-hand boxes, d the width of a box. The
  // table's values follow from half of w: b = w/2 - 570, c = w/2 + 240 and d = w/2 - 1510, rounded
  // half to even, with b and d held at 0 or more. For w = 9420, half is 4710, which gives 4140,
  // 4950 and 3200.
  double x0, w, b, c, d;
};

// The rules are a plain function from LayoutInput to BrowserLayout, so these cases need neither a
// window nor the UiTest fixture.
class LayoutRuleTest : public ::testing::TestWithParam<LayoutCase> {};

// Runs one table row through compute_Layout. The window height stays at 7000 because the rows vary
// only the horizontal values; the vertical results are checked against the tops that the input
// itself carries.
TEST_P(LayoutRuleTest, ComputesTheRightHandArea) {
  const LayoutCase& t = GetParam();
  // bodyTop and treeTop keep the defaults of LayoutInput and are read back in the checks below, so
  // a changed default needs no change here.
  LayoutInput in;
  in.windowWidth = t.window_width;
  in.windowHeight = 7000;
  in.treeWidth = t.tree_width;
  in.treeVisible = t.tree_visible;
  const BrowserLayout out = compute_Layout(in);
  EXPECT_EQ(out.x0, t.x0);
  EXPECT_EQ(out.w, t.w);
  EXPECT_EQ(out.headerLeft, t.x0);
  EXPECT_EQ(out.headerWidth, t.w);
  EXPECT_EQ(out.keyRightLeft, t.b);
  EXPECT_EQ(out.boxRightLeft, t.c);
  EXPECT_EQ(out.boxWidth, t.d);
  // These two offsets are not held at 0: with w = 0 the navigation bar is expected at -1200 and
  // the position text at -1210, outside the area on the left.
  EXPECT_EQ(out.navigationLeft, t.w - 1200);
  EXPECT_EQ(out.positionLeft, t.w - 1210);
  // The body runs from bodyTop to the bottom of the window, so its top and height must add up to
  // 7000. The same holds for the tree in the next check.
  EXPECT_EQ(out.body, (TwipsRect{t.x0, in.bodyTop, t.w, 7000 - in.bodyTop}));
  EXPECT_EQ(out.treeHeight, 7000 - in.treeTop);
}

// In half_down, 9421 / 2 = 4710.5 gives 4140.5, 4950.5 and 3200.5, which go down to the even
// numbers. In half_up, 9423 / 2 = 4711.5 gives 4141.5, 4951.5 and 3201.5, which go up to 4142,
// 4952 and 3202. In narrow, 1000 - 1510 is negative, so the box width becomes 0 while the left
// edges stay at 430 and 1240.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutRuleTest,
                         ::testing::Values(
                             // The design width of the panel gives the design positions.
                             LayoutCase{"design", 1800 + 9420, 1800, true, 1800, 9420, 4140, 4950, 3200},
                             LayoutCase{"tree_hidden", 9420, 1800, false, 0, 9420, 4140, 4950, 3200},
                             // Halves go to the even neighbour.
                             LayoutCase{"half_down", 9421, 1800, false, 0, 9421, 4140, 4950, 3200},
                             LayoutCase{"half_up", 9423, 1800, false, 0, 9423, 4142, 4952, 3202},
                             // Narrower than the tree: the right-hand area is 0 wide, never negative.
                             LayoutCase{"narrower_than_tree", 1500, 1800, true, 1800, 0, 0, 240, 0},
                             LayoutCase{"narrow", 2000, 0, false, 0, 2000, 430, 1240, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both zone functions take the pointer's x and the tree's width, in twips. The values sit on
// either side of each limit, so a < turned into a <= makes a check fail.
TEST(SplitterRuleTest, PressZonePointerZoneAndLimits) {
  EXPECT_TRUE(splitter_PressStartsDrag(1700, 1800));  // 100 twips left of the edge
  // 149 twips from the edge still starts a drag and 150 no longer does: the far limit is
  // exclusive.
  EXPECT_TRUE(splitter_PressStartsDrag(1651, 1800));
  EXPECT_FALSE(splitter_PressStartsDrag(1650, 1800));
  EXPECT_FALSE(splitter_ShowsSizingPointer(1700, 1800));  // the pointer shows only 150..110 away
  EXPECT_TRUE(splitter_ShowsSizingPointer(1660, 1800));
  // Both ends of the pointer zone are exclusive as well: 150 away (1650) and 110 away (1690) show
  // no sizing pointer, while 140 away (1660) does.
  EXPECT_FALSE(splitter_ShowsSizingPointer(1650, 1800));
  EXPECT_FALSE(splitter_ShowsSizingPointer(1690, 1800));
  // The dragged width is held between 600 and the window width less 600. In a window of 9000 that
  // is 600 to 8400, so 300 is raised, 8500 is lowered and 4000 passes unchanged.
  EXPECT_EQ(splitter_DragTreeWidth(300, 9000), 600);
  EXPECT_EQ(splitter_DragTreeWidth(8500, 9000), 8400);
  EXPECT_EQ(splitter_DragTreeWidth(4000, 9000), 4000);
  // A half goes to the even neighbour, so 2.5 and 3.5 move in opposite directions. Rounding halves
  // upwards would give 3 for the first.
  EXPECT_EQ(round_half_even(2.5), 2);
  EXPECT_EQ(round_half_even(3.5), 4);
  EXPECT_EQ(round_half_even(-0.5), 0);
}

// Only the leading number counts: reading stops at the slash or at a letter, and text without a
// number at its start gives 0. Blanks are skipped even between digits, so "1 2" reads as 12.
TEST(PositionNumberTest, ReadsTheNumberAtTheStart) {
  // Fractions round half to even (2.5 to 2, 3.5 to 4), and values beyond 32 bits stop at the
  // nearest limit instead of wrapping. A full-width digit is not taken as a digit. The lowest
  // value is written as a subtraction because 2147483648 does not fit an int literal before the
  // minus sign is applied.
  const std::pair<const char16_t*, std::int32_t> cases[] = {{u"3", 3},
                                                            {u"3/120", 3},
                                                            {u"  12/340", 12},
                                                            {u"1 2", 12},
                                                            {u"abc", 0},
                                                            {u"", 0},
                                                            {u"-2", -2},
                                                            {u"2.5", 2},
                                                            {u"3.5", 4},
                                                            {u"99999999999", 2147483647},
                                                            {u"-99999999999", -2147483647 - 1},
                                                            {u"７", 0}};
  // The loop goes on after a failed row, and the row's text is added to the message to tell which
  // one it was.
  for (const auto& [text, expected] : cases) EXPECT_EQ(position_Number(text), expected) << utf8::from_utf16(text);
}

// ---- The window.

class LayoutWindowTest : public UiTest {
 protected:
  // Both conversions pass log(), so expected and actual positions are scaled by the same widget.
  // Pixels are whole numbers, so a trip from twips to pixels and back can differ slightly from the
  // start value.
  double tw(int px) const { return px_to_twips(log(), px); }
  int px(double twips) const { return twips_to_px(log(), twips); }
  // Sends one mouse event to the tree's viewport, with x in twips from the tree's left edge and a
  // fixed y of 200 pixels. `button` is the one that caused the event and `buttons` those held
  // afterwards: a move passes NoButton with the left button held, a release passes the left button
  // with none held.
  void send_tree_mouse(QEvent::Type type, double x_twips, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QWidget* viewport = log()->tree()->viewport();
    const QPoint in_tree(px(x_twips), 200);
    // The viewport can lie inside the tree's border, so the point is moved from the tree's
    // coordinates to the viewport's before the event is built.
    const QPoint at = viewport->mapFrom(log()->tree(), in_tree);
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    // Direct delivery involves no hit test, so a drag can go on to an x beyond the tree's right
    // edge. The event has been handled when this returns, and callers check the result straight
    // away.
    QApplication::sendEvent(viewport, &event);
  }
};

TEST_F(LayoutWindowTest, TheDesignSizePlacesTheControlsByTheRules) {
  ASSERT_TRUE(start());
  QFrame* header = log()->header_panel();
  EXPECT_EQ(header->x(), px(1800));
  // The expected width is a pixel difference and not px() of a width in twips: only the left edge
  // is rounded, so the header ends exactly at the browser's right edge.
  EXPECT_EQ(header->width(), log()->width() - px(1800));
  const int fw = header->width();
  // The navigation bar and the field boxes are positioned relative to the header panel, hence fw
  // without the 1800 of the tree.
  EXPECT_EQ(log()->navigation()->x(), fw - px(1200));
  // Box 3 stands in the right-hand column, at half the header's width plus 240 twips. The value is
  // rounded in twips first and then converted to pixels, the same order as in the layout;
  // converting first could land one pixel away.
  EXPECT_EQ(log()->field_box(3)->x(), px(round_half_even(tw(fw) / 2 + 240)));
  EXPECT_EQ(log()->body_view()->x(), px(1800));
  // The body and the tree both have to reach the bottom edge of the browser, wherever their tops
  // are.
  EXPECT_EQ(log()->body_view()->y() + log()->body_view()->height(), log()->height());
  EXPECT_EQ(log()->tree()->y() + log()->tree()->height(), log()->height());
}

// The key buttons overlap the left edge of their field boxes, which are drawn over them: each caption
// (radio mark, gap and text) must end before its box starts, or its last character is cut off.
TEST_F(LayoutWindowTest, EachKeyButtonCaptionEndsBeforeItsFieldBox) {
  ASSERT_TRUE(start());
  for (int i = 0; i < 6; ++i) {
    const QRadioButton* key = log()->key_button(i);
    const FieldBox* box = log()->field_box(i);
    // The size hint is the room that the mark and text ask for. The button's own width would be
    // the wrong measure, since the button may reach under its box.
    EXPECT_LE(key->x() + key->sizeHint().width(), box->x()) << key->text().toStdString();
  }
}

TEST_F(LayoutWindowTest, AWindowNarrowerThanTheTreeLeavesNoNegativeWidth) {
  ASSERT_TRUE(start());
  frame()->resize(px(1500), frame()->height());
  // Lets pending resize and layout events run before the widths are read.
  QApplication::processEvents();
  // A window can refuse to become this narrow, for instance because of a minimum size. The zero
  // widths below mean something only if the browser really is narrower than the tree.
  ASSERT_LT(log()->width(), px(1800));
  EXPECT_EQ(log()->header_panel()->width(), 0);
  EXPECT_EQ(log()->body_view()->width(), 0);
  EXPECT_EQ(log()->field_box(1)->width(), 0);
}

TEST_F(LayoutWindowTest, DraggingTheSplitterKeepsTheTreeAwayFromTheEdgesAndStoresItsWidth) {
  ASSERT_TRUE(start());
  // The frame is made wide enough for the lower limit of 600 and the upper limit of window width
  // less 600 to lie far apart.
  frame()->resize(px(12000), px(8000));
  QApplication::processEvents();
  // Measured from the browser after the resize: its width need not be the 12000 asked of the
  // frame, because of borders and pixel rounding.
  const double window_width = tw(log()->width());

  // A press 100 twips left of the edge starts a drag.
  send_tree_mouse(QEvent::MouseButtonPress, 1700, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(log()->splitter_dragging());
  send_tree_mouse(QEvent::MouseMove, 300, Qt::NoButton, Qt::LeftButton);
  // The pointer is at 300, but the tree stops at the lower limit of 600. The width already changes
  // during the move, before the release.
  EXPECT_EQ(log()->tree_width_twips(), 600);
  send_tree_mouse(QEvent::MouseButtonRelease, 300, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(log()->splitter_dragging());
  // After the release the width is in the settings, and the header and tree have taken their new
  // places.
  EXPECT_EQ(log()->settings().treeWidth, 600);
  EXPECT_EQ(log()->header_panel()->x(), px(600));
  EXPECT_EQ(log()->tree()->width(), px(600));

  // Towards the right edge: window width - 600.
  send_tree_mouse(QEvent::MouseButtonPress, 550, Qt::LeftButton, Qt::LeftButton);
  // The edge now lies at 600, so the press at 550 is 50 twips to its left and inside the zone.
  // Without a drag the following moves would test nothing.
  ASSERT_TRUE(log()->splitter_dragging());
  // 300 twips from the right edge is closer than the limit allows, so the width stops at the
  // window width less 600.
  send_tree_mouse(QEvent::MouseMove, window_width - 300, Qt::NoButton, Qt::LeftButton);
  send_tree_mouse(QEvent::MouseButtonRelease, window_width - 300, Qt::LeftButton, Qt::NoButton);
  // The setting is a whole number while the window width in twips may have a fraction, so the
  // expected value is rounded half to even before the cast.
  EXPECT_EQ(log()->settings().treeWidth, static_cast<std::int32_t>(round_half_even(window_width - 600)));
  EXPECT_EQ(log()->header_panel()->width(), 0 + std::max(0, log()->width() - log()->tree()->width()));

  // A press away from the edge is a press on the nodes, not a drag.
  const double tree_width = log()->tree_width_twips();
  // 400 twips from the edge is well outside the 150 of the press zone.
  send_tree_mouse(QEvent::MouseButtonPress, tree_width - 400, Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(log()->splitter_dragging());
  // Releases the button again, so the press on the nodes is not left half done when the window is
  // stopped.
  send_tree_mouse(QEvent::MouseButtonRelease, tree_width - 400, Qt::LeftButton, Qt::NoButton);

  // The stored width is the next start's tree width.
  stop();
  ASSERT_TRUE(start());
  // The width comes back as the rounded whole number from the settings, not as the possibly
  // fractional width of the drag.
  EXPECT_EQ(log()->tree_width_twips(), static_cast<double>(round_half_even(window_width - 600)));
}

// The menu action switches the tree off, and the menu mark, the toolbar button and the treeDSP
// setting must follow together, since each of them shows or keeps the same state.
TEST_F(LayoutWindowTest, HidingTheTreeGivesTheRightHandControlsTheWholeWidth) {
  ASSERT_TRUE(start());
  log()->action("menu_folder")->trigger();
  EXPECT_FALSE(log()->tree()->isVisible());
  EXPECT_FALSE(log()->action("menu_folder")->isChecked());
  EXPECT_FALSE(log()->toolbar_button("folder")->isChecked());
  EXPECT_EQ(log()->settings().treeDSP, 0);
  // With the tree hidden the right-hand area starts at 0 and the tree's 1800 twips are handed to
  // the header, the body and the sheet.
  EXPECT_EQ(log()->header_panel()->x(), 0);
  EXPECT_EQ(log()->header_panel()->width(), log()->width());
  EXPECT_EQ(log()->body_view()->x(), 0);
  EXPECT_EQ(log()->body_view()->width(), log()->width());
  EXPECT_EQ(log()->data_sheet()->width(), log()->width());
}

TEST_F(LayoutWindowTest, WithTheTreeOffAtStartOneClickShowsIt) {
  // The settings are written before start(), which reads them. They are built for this test's own
  // home directory, so the window finds them there.
  AppSettings settings = default_AppSettings(program_home_at(utf8::to_utf16(home_dir().string())));
  settings.treeDSP = 0;
  ASSERT_TRUE(write_SettingsStore(settings));
  ASSERT_TRUE(start());
  EXPECT_FALSE(log()->tree()->isVisible());
  EXPECT_FALSE(log()->toolbar_button("folder")->isChecked());
  EXPECT_FALSE(log()->action("menu_folder")->isChecked());
  // One command has to be enough. If the button or the menu mark had started as checked while the
  // tree was hidden, the first click could merely bring them into step and leave the tree hidden.
  log()->run_toolbar_key(QStringLiteral("folder"));
  EXPECT_TRUE(log()->tree()->isVisible());
  EXPECT_TRUE(log()->toolbar_button("folder")->isChecked());
  EXPECT_TRUE(log()->action("menu_folder")->isChecked());
  EXPECT_EQ(log()->settings().treeDSP, 1);
  // The hidden tree kept its width: it comes back at 1800 twips and the header moves right by that
  // much.
  EXPECT_EQ(log()->header_panel()->x(), px(1800));
}

// The three sizes exclude one another, and a choice made in the menu marks the toolbar button as
// well, and the other way round. The same size is applied to the body and to the sheet.
TEST_F(LayoutWindowTest, FontSizesFollowTheDisplayConfiguration) {
  ASSERT_TRUE(start());
  EXPECT_EQ(log()->body_view()->font().pointSize(), 11);  // the medium size at start
  log()->action("menu_large")->trigger();
  EXPECT_TRUE(log()->action("menu_large")->isChecked());
  EXPECT_FALSE(log()->action("menu_mid")->isChecked());
  EXPECT_TRUE(log()->toolbar_button("big")->isChecked());
  EXPECT_FALSE(log()->toolbar_button("midle")->isChecked());
  EXPECT_EQ(log()->body_view()->font().pointSize(), 14);
  EXPECT_EQ(log()->data_sheet()->font().pointSize(), 14);

  // A configured size of 0 falls back; another size is used as configured.
  log()->display().numbers[kFontLarge] = 0;
  // The small size is set to 8 so that the last part of the test can tell a configured size from a
  // fallback.
  log()->display().numbers[kFontSmall] = 8;
  log()->activate();
  log()->run_toolbar_key(QStringLiteral("big"));
  // The configured 0 must not reach the font: the large size is still 14.
  EXPECT_EQ(log()->body_view()->font().pointSize(), 14);
  log()->run_toolbar_key(QStringLiteral("small"));
  EXPECT_EQ(log()->body_view()->font().pointSize(), 8);
  EXPECT_TRUE(log()->action("menu_small")->isChecked());
  EXPECT_TRUE(log()->toolbar_button("small")->isChecked());
  EXPECT_FALSE(log()->toolbar_button("big")->isChecked());
}

TEST_F(LayoutWindowTest, TheFontDialogSetsTheBodyAndSheetFontAndItsCancelLeavesFontChecked) {
  ASSERT_TRUE(start());
  // The answer is queued before the menu command, because the dialog is asked for while trigger()
  // is still running. An empty answer stands for Cancel.
  script_.answer_font(std::nullopt);
  log()->action("menu_font")->trigger();
  // After a cancel the font command stays checked and none of the three size buttons is, yet the
  // text keeps its 11 points. The marks therefore do not tell which size is in use.
  EXPECT_TRUE(log()->action("menu_font")->isChecked());
  for (const char* key : {"big", "midle", "small"}) EXPECT_FALSE(log()->toolbar_button(key)->isChecked()) << key;
  EXPECT_EQ(log()->body_view()->font().pointSize(), 11);

  // QFont::family() returns the family that was asked for, so the check below does not depend on
  // this font being installed.
  QFont chosen(QStringLiteral("IPAMincho"), 16);
  chosen.setBold(true);
  script_.answer_font(chosen);
  log()->action("menu_font")->trigger();
  // The casts give both pointers one common type, which the braced list needs.
  for (QWidget* widget : {static_cast<QWidget*>(log()->body_view()), static_cast<QWidget*>(log()->data_sheet())}) {
    EXPECT_EQ(widget->font().family(), QStringLiteral("IPAMincho"));
    EXPECT_EQ(widget->font().pointSize(), 16);
    EXPECT_TRUE(widget->font().bold());
  }
}

// The command is a toggle: the first run maximises the frame and the second restores it. The
// frame's state, full_screen(), the menu mark and the toolbar button must agree after each step.
TEST_F(LayoutWindowTest, FullScreenTwiceMaximisesAndRestoresTheFrame) {
  ASSERT_TRUE(start());
  log()->run_toolbar_key(QStringLiteral("full"));
  EXPECT_TRUE(frame()->isMaximized());
  EXPECT_TRUE(log()->full_screen());
  EXPECT_TRUE(log()->action("menu_full")->isChecked());
  EXPECT_TRUE(log()->toolbar_button("full")->isChecked());
  // F11 is the same command.
  QTest::keyClick(frame(), Qt::Key_F11);
  EXPECT_FALSE(frame()->isMaximized());
  EXPECT_FALSE(log()->full_screen());
  EXPECT_FALSE(log()->action("menu_full")->isChecked());
  EXPECT_FALSE(log()->toolbar_button("full")->isChecked());
}

// On a bare X server no window manager acts on the maximised state: the frame keeps its size. The
// frame then gives itself the screen's available area, and its earlier place back on restore.
TEST_F(LayoutWindowTest, FullScreenSizesTheFrameItselfWhenNothingElseDoes) {
  ASSERT_TRUE(start());
  // Taken before the command, as the size to return to and as the measure for the browser's
  // growth.
  const QRect normal = frame()->geometry();
  const QRect area = frame()->screen()->availableGeometry();
  log()->run_toolbar_key(QStringLiteral("full"));
  frame()->setGeometry(normal);  // the maximise request left unanswered
  // Setting a geometry leaves the maximised state on, which gives the situation wanted here:
  // marked as maximised, but at its normal size.
  ASSERT_TRUE(frame()->isMaximized());
  // Waits with the event loop running, 200 ms longer than the grace period, so that the frame's
  // own sizing can take place first.
  QTest::qWait(frame::MDIForm1::kWindowManagerGraceMs + 200);
  // A tenth is allowed for differences in the window border: with an available width of 1000, 900
  // is enough.
  EXPECT_GE(frame()->frameGeometry().width(), area.width() * 9 / 10);
  EXPECT_GE(frame()->frameGeometry().height(), area.height() * 9 / 10);
  // The browser follows the frame.
  EXPECT_GT(log()->width(), normal.width());

  QTest::keyClick(frame(), Qt::Key_F11);
  // The restore gets the same grace period before the size is read.
  QTest::qWait(frame::MDIForm1::kWindowManagerGraceMs + 200);
  EXPECT_FALSE(frame()->isMaximized());
  // Only the size is compared, not the position.
  EXPECT_EQ(frame()->geometry().size(), normal.size());
}

}  // namespace
}  // namespace kel::ui::test
