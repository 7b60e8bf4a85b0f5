// "ＬＯＧ作成(&L)" through the main window: the progress panel, STOP, the counts message and the view
// moved to the newest mail.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <vector>

#include "corpus.h"
#include "import/import_driver.h"
#include "jcode/utf8.h"
#include "ui/browser/progress_panel.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

// A mail file of our own: JIS body, a distinct subject and date per number.
void write_mail(const fs::path& folder, int n) {
  // Four digits keep the names in number order: 5 gives mail0005.eml and 1000 gives mail1000.eml.
  char name[32];
  std::snprintf(name, sizeof name, "mail%04d.eml", n);
  // Binary mode keeps the CRLF line ends and the escape bytes of the body exactly as written.
  std::ofstream out(folder / name, std::ios::binary);
  // The time of day is n in seconds: 12 gives 0:0:12 and 1000 gives 0:16:40, so a higher number is
  // a newer mail. The same number always gives the same bytes, which is how the tests make a
  // duplicate.
  out << "From: sender" << n << "@example.jp\r\n"
      << "To: to@example.jp\r\n"
      << "Subject: test mail " << n << "\r\n"
      << "Date: Mon, 10 May 1999 " << (n / 3600) % 24 << ":" << (n / 60) % 60 << ":" << n % 60 << " +0900\r\n"
      << "\r\n"
      << "\x1b$BF|K\\8l\x1b(B " << n << "\r\n";  // 日本語 in JIS
}

// Counts the direct entries of the folder, subfolders included, without going deeper. A missing
// folder throws.
int files_in(const fs::path& folder) {
  return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Starts each test with the window up and a data file open. A test fills the transfer folder or
// names a source, triggers the command, and then compares three things that must agree: the counts
// message, the files left behind and the position shown in the view. The trigger returns only when
// the run is over, so anything that must happen during it is done from a callback or a timer.
class ImportCommandTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a window
    // that did not start.
    ASSERT_TRUE(start());
    ASSERT_TRUE(log()->data_file_open());
  }
  // Gives the first counts message, or an empty string if there was none. Messages pile up over a
  // test, so script_.shown must be cleared before a second run, or the counts of the first would
  // be found again.
  std::u16string counts_shown() const {
    for (const std::u16string& text : script_.messages()) {
      // rfind with position 0 can only match at the start, so this is a "starts with" test.
      if (text.rfind(u"登録 : ", 0) == 0) return text;
    }
    return {};
  }
};

TEST_F(ImportCommandTest, StoresTheMailsShowsTheCountsAndMovesToTheNewestMail) {
  for (int n = 1; n <= 12; ++n) write_mail(transfer_dir(), n);
  bool panel_seen = false;
  // No bar value expected here is -1, so the check fails if no dialog ever appeared.
  int bar_at_message = -1;
  // The panel is hidden again by the time the trigger returns, so its state has to be caught while
  // the message is being shown.
  script_.on_shown = [&](const ShownDialog&) {
    panel_seen = log()->progress_panel()->isVisible();
    bar_at_message = log()->progress_panel()->bar()->value();
  };
  log()->action("menu_log")->trigger();
  EXPECT_EQ(counts_shown(), u"登録 : 12　重複 : 0　エラー : 0");
  EXPECT_TRUE(panel_seen);
  EXPECT_EQ(bar_at_message, 12);  // full before the message
  EXPECT_FALSE(log()->progress_panel()->isVisible());
  EXPECT_TRUE(log()->progress_panel()->time_label()->text().startsWith(QStringLiteral("経過時間 ")));
  // Stored mails leave the transfer folder; the duplicate further down stays in it.
  EXPECT_EQ(files_in(transfer_dir()), 0);
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("12/12"));
  EXPECT_EQ(log()->field_box(3)->text(), QStringLiteral("test mail 12"));
  EXPECT_TRUE(log()->body_view()->toPlainText().startsWith(QStringLiteral("日本語 12")));

  // A second run finds duplicates only when the same mails come again; nothing stored keeps the view.
  log()->count_text()->setText(QStringLiteral("3"));
  // Moves away from the last record, so that a view wrongly sent to the newest mail would show
  // 12/12 instead of 3/12.
  log()->jump_ToPosition();
  // Number 5 was stored by the first run, and the file written here has the same content.
  write_mail(transfer_dir(), 5);
  script_.shown.clear();
  log()->run_toolbar_key(QStringLiteral("start"));
  EXPECT_EQ(counts_shown(), u"登録 : 0　重複 : 1　エラー : 0");
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("3/12"));
  EXPECT_EQ(files_in(transfer_dir()), 1);
}

TEST_F(ImportCommandTest, InDescendingOrderTheViewStaysOnItsFirstRecord) {
  // The order is set before the import, so the newest mail, ID 4, comes first and position 1
  // already shows it.
  log()->action("menu_sort_des")->trigger();
  for (int n = 1; n <= 4; ++n) write_mail(transfer_dir(), n);
  log()->action("menu_log")->trigger();
  EXPECT_EQ(counts_shown(), u"登録 : 4　重複 : 0　エラー : 0");
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("1/4"));
  EXPECT_EQ(log()->field_box(0)->text(), QStringLiteral("4"));  // ID descending
}

TEST_F(ImportCommandTest, StopEndsTheRunAfterTheCurrentFileAndTheNextRunTakesTheRest) {
  // Enough files that the run is still going when STOP is pressed; the checks below need some
  // stored and some left.
  constexpr int kFiles = 1000;
  for (int n = 1; n <= kFiles; ++n) write_mail(transfer_dir(), n);
  // STOP is pressed while the run lets events through, once its bar has moved.
  QTimer presser;
  int presses = 0;
  QObject::connect(&presser, &QTimer::timeout, [&] {
    // A bar above 0 means the run has got past its start, which the check for more than zero
    // stored mails relies on. The counter keeps the button from being pressed twice.
    if (log()->progress_panel()->isVisible() && log()->progress_panel()->bar()->value() > 0 && presses == 0) {
      ++presses;
      log()->progress_panel()->stop_button()->click();
    }
  });
  // An interval of 0 fires each time events are processed, which is the only chance to press a
  // button while the trigger has not returned.
  presser.start(0);
  log()->action("menu_log")->trigger();
  presser.stop();
  // Without a press the run would have stored everything, and the checks below would mean nothing.
  ASSERT_EQ(presses, 1);
  EXPECT_TRUE(log()->stop_flag());
  const std::u16string first = counts_shown();
  ASSERT_FALSE(first.empty());
  const int stored = std::stoi(utf8::from_utf16(first.substr(5)));
  EXPECT_GT(stored, 0);
  EXPECT_LT(stored, kFiles);
  EXPECT_EQ(first, u"登録 : " + utf8::to_utf16(std::to_string(stored)) + u"　重複 : 0　エラー : 0");
  // With no duplicates and no errors, each file is either stored and gone or still waiting. If 40
  // were stored, 960 must remain.
  EXPECT_EQ(files_in(transfer_dir()), kFiles - stored);
  EXPECT_EQ(log()->count_text()->text(), QString::number(stored) + "/" + QString::number(stored));

  // The next run clears the stop request and stores the rest.
  script_.shown.clear();
  log()->action("menu_log")->trigger();
  EXPECT_FALSE(log()->stop_flag());
  // The two runs must add up to all the files, so no mail was lost or stored twice at the stop:
  // after 40, this run reports 960.
  EXPECT_EQ(counts_shown(), u"登録 : " + utf8::to_utf16(std::to_string(kFiles - stored)) + u"　重複 : 0　エラー : 0");
  EXPECT_EQ(files_in(transfer_dir()), 0);
  EXPECT_EQ(log()->count_text()->text(), QString::number(kFiles) + "/" + QString::number(kFiles));
}

// Copies mail files into the transfer folder; gives how many were copied.
int copy_Mails(const std::vector<fs::path>& files, const fs::path& transfer) {
  int copied = 0;
  for (const fs::path& file : files) {
    // A missing source is skipped and uses up no number, so callers compare the returned count to
    // learn whether all were there.
    if (!fs::exists(file)) continue;
    // The new names start at sample0.eml and avoid clashes between sources that share a file name.
    fs::copy_file(file, transfer / ("sample" + std::to_string(copied++) + ".eml"));
  }
  return copied;
}

TEST_F(ImportCommandTest, JapaneseMailsWrittenForTheTestsAreStored) {
  // Goes two levels up from KEL_TEST_DATA_DIR to reach the data of the import tests. A slash at
  // the end of that path would count as one level.
  const fs::path mails = fs::path(KEL_TEST_DATA_DIR).parent_path().parent_path() / "import" / "data" / "mails";
  ASSERT_EQ(copy_Mails({mails / "01_jis.eml", mails / "02_folded.eml", mails / "04_sjis.eml"}, transfer_dir()), 3);
  log()->action("menu_log")->trigger();
  EXPECT_EQ(counts_shown(), u"登録 : 3　重複 : 0　エラー : 0");
  EXPECT_EQ(log()->view_count(), 3);
  EXPECT_FALSE(log()->field_box(1)->text().isEmpty());
}

TEST_F(ImportCommandTest, RealJapaneseMailsOfTheSampleCorpusAreStored) {
  KEL_SKIP_WITHOUT_CORPUS("the import command on real Japanese mails");
  const int copied = copy_Mails({corpus::file("jpmobile/spec/unit/email-fixtures/pc-mail-single.eml"),
                                 corpus::file("jpmobile/spec/unit/email-fixtures/docomo-jis.eml"),
                                 corpus::file("joruri-mail/test/fixtures/emails/charset/iso-2022-jp.eml"),
                                 corpus::file("joruri-mail/test/fixtures/emails/charset/shift-jis.eml")},
                                transfer_dir());
  ASSERT_EQ(copied, 4);
  log()->action("menu_log")->trigger();
  const std::u16string shown = counts_shown();
  ASSERT_FALSE(shown.empty());
  // The number stored is not fixed here; the message and the view only have to agree on it, and it
  // must be above zero.
  EXPECT_EQ(log()->view_count(), std::stoi(utf8::from_utf16(shown.substr(5))));
  EXPECT_GT(log()->view_count(), 0);
  EXPECT_FALSE(log()->field_box(1)->text().isEmpty());
}

using ImportWithoutDataFileTest = UiTest;

TEST_F(ImportWithoutDataFileTest, TheCommandSaysSoAndTakesNoFile) {
  fs::create_directories(data_dir());
  // The broken file must be in place before start(), which is why this test uses a fixture that
  // does not start the window itself.
  std::ofstream(data_file("Kel.mdb")) << "not a database";
  ASSERT_TRUE(start());
  ASSERT_FALSE(log()->data_file_open());
  write_mail(transfer_dir(), 1);
  // Drops whatever was said at the start, so that the single message counted below comes from the
  // command.
  script_.shown.clear();
  log()->action("menu_log")->trigger();
  ASSERT_EQ(script_.messages().size(), 1u);
  EXPECT_EQ(script_.messages()[0], std::u16string(kNoDataFileMessage));
  EXPECT_EQ(files_in(transfer_dir()), 1);
  EXPECT_FALSE(log()->progress_panel()->isVisible());
}

TEST_F(ImportCommandTest, MboxAndMaildirSourcesAreReadAndKept) {
  const fs::path mbox = home_dir() / "saved.mbox";
  {
    // The enclosing block closes the stream, so the file is complete before its size is taken and
    // before it is imported.
    std::ofstream out(mbox, std::ios::binary);
    // A line beginning with "From " starts a new mail in an mbox, so the body line is written as
    // ">From"; the view must show it without the ">".
    for (int n = 1; n <= 3; ++n)
      out << "From sender@example.jp Mon May 10 10:00:0" << n << " 1999\n"
          << "From: sender@example.jp\nSubject: mbox " << n << "\nDate: Mon, 10 May 1999 10:00:0" << n
          << " +0900\n\n>From the body " << n << "\n\n";
  }
  const auto before = fs::file_size(mbox);
  // The answer is given beforehand because the file dialog opens inside the trigger.
  script_.answer_file(QString::fromStdString(mbox.string()));
  log()->action("menu_log_mbox")->trigger();
  EXPECT_EQ(counts_shown(), u"登録 : 3　重複 : 0　エラー : 0");
  EXPECT_EQ(fs::file_size(mbox), before);
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("3/3"));
  EXPECT_EQ(log()->field_box(3)->text(), QStringLiteral("mbox 3"));
  EXPECT_TRUE(log()->body_view()->toPlainText().startsWith(QStringLiteral("From the body 3")));

  // A maildir with the same three mails (one in new/): all duplicates, nothing moved.
  const fs::path maildir = home_dir() / "Maildir";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir / sub);
  for (int n = 1; n <= 3; ++n) {
    // Mails 1 and 2 go to cur/ and mail 3 to new/. A maildir needs no ">" before "From", and the
    // mails still count as duplicates of those read from the mbox.
    std::ofstream out(maildir / (n == 3 ? "new" : "cur") / ("m" + std::to_string(n)), std::ios::binary);
    out << "From: sender@example.jp\nSubject: mbox " << n << "\nDate: Mon, 10 May 1999 10:00:0" << n
        << " +0900\n\nFrom the body " << n << "\n";
  }
  script_.shown.clear();
  script_.answer_file(QString::fromStdString(maildir.string()));
  log()->action("menu_log_maildir")->trigger();
  EXPECT_EQ(counts_shown(), u"登録 : 0　重複 : 3　エラー : 0");
  EXPECT_TRUE(fs::exists(maildir / "new" / "m3"));
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("3/3"));
}

TEST_F(ImportCommandTest, AnUnreadableSourceIsReportedInJapanese) {
  // One empty folder serves two cases: chosen as an mbox it is no regular file, and chosen as a
  // maildir it lacks cur/ and new/.
  fs::create_directories(home_dir() / "plain");
  struct Case {
    const char* what;
    bool maildir;
    fs::path chosen;
    std::u16string message;
  } const cases[] = {
      {"missing mbox", false, home_dir() / "gone.mbox",
       u"mbox ファイル " + utf8::to_utf16((home_dir() / "gone.mbox").string()) +
           u" を開くことができません（見つかりません）。"},
      {"folder chosen as mbox", false, home_dir() / "plain",
       utf8::to_utf16((home_dir() / "plain").string()) +
           u" はフォルダです。mbox として読み込めるのは通常のファイルだけです。"},
      {"folder without cur and new", true, home_dir() / "plain",
       utf8::to_utf16((home_dir() / "plain").string()) +
           u" は maildir フォルダではありません（cur/ も new/ もありません）。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script_.shown.clear();
    if (c.maildir) {
      // The two commands ask differently, a maildir through the folder dialog and an mbox through
      // the file dialog, so the answer must match the command triggered below.
      script_.answer_folder(QString::fromStdString(c.chosen.string()));
    } else {
      script_.answer_file(QString::fromStdString(c.chosen.string()));
    }
    log()->action(c.maildir ? "menu_log_maildir" : "menu_log_mbox")->trigger();
    ASSERT_EQ(script_.messages().size(), 1u);
    EXPECT_EQ(script_.messages()[0], c.message);
    EXPECT_EQ(script_.shown.back().icon, MessageIcon::Exclamation);
  }
}

}  // namespace
}  // namespace kel::ui::test
