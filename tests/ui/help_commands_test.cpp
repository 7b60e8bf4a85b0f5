// The support page, version and read-me commands, with a stand-in for the desktop's opener.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "jcode/utf8.h"
#include "ui/shell/desktop_opener.h"
#include "ui/shell/splash_window.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

// Checks how the exit status of an external opener turns into a result code and then into message
// text, first on DesktopOpener alone and then through the main window's commands. The fixture
// writes a shell script as the opener, so a test steers the outcome through FAKE_OPENER_STATUS and
// reads back the argument that arrived. Tests that go through the window set KELKEL_OPENER before
// start(). The last two tests need no opener: one reads the built help page, the other follows the
// splash window until it is deleted.
class HelpCommandsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The stand-in opener records its arguments, one per line, and exits with FAKE_OPENER_STATUS.
    opener_ = root_ / "fake-opener.sh";
    args_ = root_ / "opener-args.txt";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // its permissions are set and before it runs. The script writes with ">", which leaves only
    // the arguments of the latest run.
    std::ofstream(opener_) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << args_.string()
                           << "'\nexit ${FAKE_OPENER_STATUS:-0}\n";
    // A file made by ofstream has no execute bit; owner_all adds it.
    fs::permissions(opener_, fs::perms::owner_all);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a value left here would reach the next
    // test.
    qunsetenv("KELKEL_OPENER");
    qunsetenv("FAKE_OPENER_STATUS");
    UiTest::TearDown();
  }
  // Gives an empty string when the opener never ran, because the file is then missing.
  std::string recorded_args() const {
    std::ifstream in(args_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::path opener_, args_;
};

TEST_F(HelpCommandsTest, OpenerOutcomesGiveTheirCodes) {
  const fs::path existing = root_ / "page.html";
  std::ofstream(existing) << "<p>x</p>";
  const std::u16string page = utf8::to_utf16(existing.string());
  struct Case {
    int status;
    std::u16string address;
    // Status 4 appears twice because its code depends on the address: a local file gives
    // kOpenNoAssociation, a web address kOpenFailed.
    std::int32_t code;
  } const cases[] = {
      {0, page, kOpenDone},
      {0, u"https://example.org/a b;$(touch x)", kOpenDone},
      {2, u"https://example.org/", kOpenFileNotFound},
      {3, page, kOpenNoAssociation},
      {4, page, kOpenNoAssociation},
      {4, u"https://example.org/", kOpenFailed},
      {1, page, kOpenFailed},
  };
  for (const Case& c : cases) {
    qputenv("FAKE_OPENER_STATUS", QByteArray::number(c.status));
    DesktopOpener opener(QString::fromStdString(opener_.string()));
    EXPECT_EQ(opener.open(c.address), c.code) << c.status;
    // One argument, exactly the address: nothing of it reached a shell.
    EXPECT_EQ(recorded_args(), utf8::from_utf16(c.address) + "\n");
  }
  // The second address holds "$(touch x)"; a shell expanding it would have left a file x in the
  // working folder.
  EXPECT_FALSE(fs::exists("x"));
  // No such local file: told without running the opener; no opener program at all.
  DesktopOpener opener(QString::fromStdString(opener_.string()));
  EXPECT_EQ(opener.open(utf8::to_utf16((root_ / "missing.html").string())), kOpenFileNotFound);
  EXPECT_EQ(opener.open(u""), kOpenFileNotFound);
  DesktopOpener none(QString::fromStdString((root_ / "no-such-opener").string()));
  EXPECT_EQ(none.open(page), kOpenNoAssociation);
  EXPECT_TRUE(none.opener_missing());
  qputenv("FAKE_OPENER_STATUS", "0");
  EXPECT_EQ(opener.open(page), kOpenDone);
  EXPECT_FALSE(opener.opener_missing());
}

TEST_F(HelpCommandsTest, WithoutAnOpenerTheSupportPageSaysWhatToInstall) {
  // Set before start(), so the variable is there whenever the window reads it.
  qputenv("KELKEL_OPENER", QByteArray::fromStdString((root_ / "no-such-opener").string()));
  ASSERT_TRUE(start());
  log()->settings().HomeADR = u"https://example.org/support";
  log()->action("menu_saport")->trigger();
  ASSERT_EQ(script_.messages().size(), 1u);
  EXPECT_EQ(script_.messages()[0], open_AddressMessage(kOpenNoAssociation, true));
  // Looks for the install hint itself, since the check above only compares the message with the
  // function that builds it.
  EXPECT_NE(script_.messages()[0].find(u"xdg-utils をインストールしてください。"), std::u16string::npos);
}

TEST_F(HelpCommandsTest, SupportPageCommandShowsTheFailureMessage) {
  qputenv("KELKEL_OPENER", QByteArray::fromStdString(opener_.string()));
  ASSERT_TRUE(start());
  // The default address is the help page of the program folder.
  EXPECT_EQ(log()->settings().HomeADR, utf8::to_utf16(home_dir().string()) + u"/help/index.html");
  fs::create_directories(home_dir() / "help");
  // The page must exist, because a missing local file is refused without running the opener.
  std::ofstream(home_dir() / "help" / "index.html") << "<p>help</p>";

  qputenv("FAKE_OPENER_STATUS", "0");
  log()->run_toolbar_key("home");
  EXPECT_TRUE(script_.messages().empty());
  EXPECT_EQ(recorded_args(), (home_dir() / "help" / "index.html").string() + "\n");

  qputenv("FAKE_OPENER_STATUS", "3");
  log()->action("menu_saport")->trigger();
  ASSERT_EQ(script_.messages().size(), 1u);
  EXPECT_EQ(script_.messages()[0], u"ブラウザを起動できません。\r\rerror no : 31\rSE_ERR_NOASSOC");

  // The status is still 3 here, yet the message gives error 2: the missing file is noticed before
  // the opener can answer.
  log()->settings().HomeADR = utf8::to_utf16((root_ / "nowhere.html").string());
  log()->action("menu_saport")->trigger();
  ASSERT_EQ(script_.messages().size(), 2u);
  EXPECT_EQ(script_.messages()[1], u"ブラウザを起動できません。\r\rerror no : 2\rERROR_FILE_NOT_FOUND");
}

TEST_F(HelpCommandsTest, TheHelpPageIsBuiltBesideTheProgram) {
  QFile page(QStringLiteral(KEL_SCREENSHOT_DIR "/help/index.html"));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  for (const char* part : {"<title>KelKel", "取り込み形式", "kelkel-cli", "検索"})
    EXPECT_TRUE(html.contains(QString::fromUtf8(part))) << part;
}

TEST_F(HelpCommandsTest, VersionShowsTheSplashForTwoSeconds) {
  ASSERT_TRUE(start());
  log()->run_toolbar_key("ver");
  SplashWindow* splash = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* s = qobject_cast<SplashWindow*>(w); s != nullptr && s->isVisible()) splash = s;
  }
  ASSERT_NE(splash, nullptr);
  // QPointer turns null when the widget is deleted, so the end of the test never touches a
  // dangling pointer.
  QPointer<SplashWindow> alive = splash;
  EXPECT_FALSE(splash->isModal());
  EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_GE(splash->x(), 0);
  EXPECT_GE(splash->y(), 0);
  EXPECT_EQ(splash->findChild<QLabel*>("splashVersion")->text(), QStringLiteral("Version " KEL_VERSION_TEXT));
  // The picture at 64 pixels, not an icon's 16.
  const QPixmap picture = splash->findChild<QLabel*>("splashIcon")->pixmap();
  EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(64, 64));
  EXPECT_TRUE(splash->timer()->isActive());
  EXPECT_EQ(splash->timer()->interval(), 2000);
  QTest::qWait(1500);
  EXPECT_TRUE(alive && alive->isVisible());
  // 1500 + 900 = 2400 ms, past the 2000 ms of the timer, while the check before it at 1500 ms
  // still falls within them.
  QTest::qWait(900);
  // deleteLater() only posts an event; delivering those events here completes a pending deletion
  // before the check.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

}  // namespace
}  // namespace kel::ui::test
