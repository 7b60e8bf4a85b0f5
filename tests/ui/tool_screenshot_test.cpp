// Pictures of the editor with a result list and its find panel, the code conversion window and the
// version window, as PNG files in the build folder.

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/convert/cnv_window.h"
#include "ui/editor/editor_window.h"
#include "ui/editor/find_panel.h"
#include "ui/shell/splash_window.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

using ToolScreenshotTest = UiTest;

// Pending events are handled first so that queued layout and paint work is done before the grab. A
// null pixmap leaves only this helper, and the calling test goes on with the next picture. The
// name becomes part of the file name, so "splash" gives kelkel_splash.png.
void save(QWidget* window, const char* name) {
  QApplication::processEvents();
  const QPixmap pixmap = window->grab();
  ASSERT_FALSE(pixmap.isNull());
  EXPECT_TRUE(pixmap.save(QStringLiteral(KEL_SCREENSHOT_DIR "/kelkel_%1.png").arg(QLatin1String(name)), "PNG"));
}

TEST_F(ToolScreenshotTest, EditorConversionAndVersionWindows) {
  ASSERT_TRUE(start());
  QString list;
  // The four texts go into one arg() call, which replaces the markers in a single pass, so a "%1"
  // inside a mail would stay as it is.
  for (const Mail& mail : japanese_mails()) {
    list += QStringLiteral("---------------------------------------------\n差出人：%1\n日時　：%2\n件名　：%3\n\n%4\n")
                .arg(QString::fromStdU16String(mail.sender), QString::fromStdU16String(mail.date),
                     QString::fromStdU16String(mail.subject), QString::fromStdU16String(mail.body));
  }
  Editor* editor = show_Text(log()->display(), frame(), list);
  save(editor, "editor_result_list");
  editor->action("menu_kensaku")->trigger();
  // The text must be set before the click. It occurs in the subject and the body of the second and
  // fifth mails.
  editor->find_panel()->textken()->setText(QStringLiteral("見積書"));
  editor->find_panel()->next_button()->click();
  save(editor, "editor_find_panel");
  delete editor;

  log()->action("menu_cnv")->trigger();
  CnvWindow* cnv = log()->cnv_window();
  cnv->box(0)->setPlainText(QStringLiteral("日本語のメール本文です。\nｶﾀｶﾅ と ASCII"));
  cnv->Command1_Click();
  save(cnv, "convert_window");

  log()->action("menu_ver")->trigger();
  // The window is looked up by type among the top-level widgets, and hidden ones are passed over.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* splash = qobject_cast<SplashWindow*>(w); splash != nullptr && splash->isVisible()) save(splash, "splash");
  }
}

}  // namespace
}  // namespace kel::ui::test
