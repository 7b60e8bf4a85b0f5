// The search window on a real X server: the properties that the window manager and the task bar
// read. It is a topmost utility window of the frame, of one fixed size, and out of task bars
// and pagers.

#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui/search/kensaku_frm.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

xcb_connection_t* connection() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection(); }

xcb_atom_t atom_named(const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection(), xcb_intern_atom(connection(), 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// The 32-bit values of a window property (empty when it is missing).
std::vector<std::uint32_t> property(QWidget* window, const char* name) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(connection(),
                             xcb_get_property(connection(), 0, static_cast<xcb_window_t>(window->winId()),
                                              atom_named(name), XCB_ATOM_ANY, 0, 1024),
                             nullptr);
  std::vector<std::uint32_t> values;
  if (reply != nullptr && reply->format == 32) {
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    values.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return values;
}

bool holds(const std::vector<std::uint32_t>& values, const char* atom) {
  const xcb_atom_t wanted = atom_named(atom);
  for (std::uint32_t value : values)
    if (value == wanted) return true;
  return false;
}

class SearchWindowX11Test : public UiTest {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server (xcb platform)";
    UiTest::SetUp();
    fs::create_directories(data_dir());
    add_mails(data_file("Kel.mdb"), japanese_mails());
    ASSERT_TRUE(start());
  }
};

TEST_F(SearchWindowX11Test, AUtilityWindowOfTheFrameOfOneSizeAndOutOfTaskBars) {
  log()->action(QStringLiteral("menu_kenskau"))->trigger();
  QApplication::processEvents();
  KensakuFrm* w = log()->search_window();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->isVisible());

  const std::vector<std::uint32_t> state = property(w, "_NET_WM_STATE");
  EXPECT_TRUE(holds(state, "_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_TRUE(holds(state, "_NET_WM_STATE_SKIP_PAGER"));
  EXPECT_TRUE(holds(state, "_NET_WM_STATE_ABOVE"));  // topmost: above the editor window too

  EXPECT_TRUE(holds(property(w, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_UTILITY"));
  const std::vector<std::uint32_t> transient_for = property(w, "WM_TRANSIENT_FOR");
  ASSERT_EQ(transient_for.size(), 1u);
  EXPECT_EQ(transient_for[0], static_cast<std::uint32_t>(frame()->winId()));

  // WM_NORMAL_HINTS: flags, 4 obsolete values, minimum and maximum size (PMinSize 16, PMaxSize 32).
  const std::vector<std::uint32_t> hints = property(w, "WM_NORMAL_HINTS");
  ASSERT_GE(hints.size(), 9u);
  EXPECT_EQ(hints[0] & 48u, 48u);
  EXPECT_EQ(hints[5], hints[7]);
  EXPECT_EQ(hints[6], hints[8]);
  EXPECT_EQ(static_cast<int>(hints[5]), w->width());
}

}  // namespace
}  // namespace kel::ui::test
