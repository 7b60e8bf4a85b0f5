// Renders the main window over a data file of Japanese mails to PNG files in the build folder, so
// that a person can look at them: the record view, the data sheet, the open-data panel, the
// progress panel and the menus.

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>

#include "jcode/utf8.h"
#include "ui/browser/open_data_panel.h"
#include "ui/browser/progress_panel.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

using ScreenshotTest = UiTest;

QString shot(const char* name) { return QStringLiteral(KEL_SCREENSHOT_DIR "/kelkel_%1.png").arg(QLatin1String(name)); }

void save(QWidget* window, const char* name) {
  QApplication::processEvents();
  const QPixmap pixmap = window->grab();
  ASSERT_FALSE(pixmap.isNull());
  ASSERT_TRUE(pixmap.save(shot(name), "PNG"));
  // Not a blank picture: the window drew something of more than one colour.
  const QImage image = pixmap.toImage();
  const QRgb first = image.pixel(0, 0);
  bool varied = false;
  for (int y = 0; y < image.height() && !varied; y += 7) {
    for (int x = 0; x < image.width() && !varied; x += 7) varied = image.pixel(x, y) != first;
  }
  EXPECT_TRUE(varied) << name;
}

TEST_F(ScreenshotTest, TheMainWindowWithJapaneseMails) {
  fs::create_directories(data_dir());
  add_mails(data_file("受信箱.mdb"), japanese_mails());
  add_mails(data_file("2023年.mdb"), {japanese_mails()[4]});
  ASSERT_TRUE(start());
  log()->dbopen(utf8::to_utf16(data_file("受信箱.mdb").string()));
  frame()->resize(960, 640);
  QApplication::processEvents();
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ 受信箱 ] "));
  save(frame(), "main_window");

  log()->action("menu_list")->trigger();
  save(frame(), "data_sheet");
  log()->action("menu_list")->trigger();

  log()->action("menu_open")->trigger();
  save(frame(), "open_data_panel");
  log()->open_panel()->hide();

  log()->dsp_ProgressBar(-3, 40);
  for (int i = 1; i <= 22; ++i) log()->dsp_ProgressBar(i, 0);
  save(frame(), "progress_panel");
  log()->dsp_ProgressBar(-2, 0);

  // The menus, each rendered on its own.
  int index = 0;
  for (QMenu* menu : log()->menus()) {
    if (!menu->menuAction()->isVisible()) continue;
    menu->adjustSize();
    const QPixmap pixmap = menu->grab();
    ASSERT_TRUE(pixmap.save(QStringLiteral(KEL_SCREENSHOT_DIR "/kelkel_menu_%1.png").arg(index++), "PNG"));
  }
}

}  // namespace
}  // namespace kel::ui::test
