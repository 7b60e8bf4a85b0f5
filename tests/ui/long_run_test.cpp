// While a long run (here the import) works on the open data file, nothing can open, close or
// change a data file: the commands are disabled, the entry points refuse, STOP stays live, and
// closing the frame stops the run and closes afterwards.

#include <QAction>
#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>
#include <fstream>
#include <functional>

#include "jcode/utf8.h"
#include "ui/browser/data_sheet.h"
#include "ui/browser/data_tree.h"
#include "ui/browser/long_run_guard.h"
#include "ui/browser/open_data_panel.h"
#include "ui/browser/progress_panel.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

// Adding 10000 gives the names equal length, mail10001 to mail13000 for the numbers used here, so
// they sort in numeric order. Sender, subject, date and body differ from mail to mail, and the
// import is expected to count no duplicates.
void write_mail(const fs::path& folder, int n) {
  std::ofstream out(folder / ("mail" + std::to_string(10000 + n) + ".eml"), std::ios::binary);
  // The time of day is n seconds after midnight, without leading zeros: n = 400 gives 0:6:40. The
  // file is opened as binary so that the CRLF line ends stay as written.
  out << "From: sender" << n << "@example.jp\r\n"
      << "To: to@example.jp\r\n"
      << "Subject: long run " << n << "\r\n"
      << "Date: Tue, 11 May 1999 " << (n / 3600) % 24 << ":" << (n / 60) % 60 << ":" << n % 60 << " +0900\r\n"
      << "\r\n"
      << "body " << n << "\r\n";
}

// Counts the entries directly in the folder, subfolders included, without going deeper. A folder
// that does not exist makes it throw.
int files_in(const fs::path& folder) {
  return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Starts the window and fills the transfer folder, so that each test has an import ready to run.
// The import blocks its caller, which is why the tests look at the run through a probe called from
// inside it.
class LongRunTest : public UiTest {
 protected:
  // The expected texts "登録 : 400" and "400/400" below contain this number and must change with it.
  static constexpr int kMails = 400;

  void SetUp() override {
    UiTest::SetUp();
    fs::create_directories(data_dir());
    // The second data file has to exist before start(), so that the tree has a node for it that a
    // test can try to open.
    add_mails(data_file("other.mdb"), japanese_mails());
    ASSERT_TRUE(start());
    ASSERT_TRUE(log()->data_file_open());
    // Remembered as the file that must still be open during and after a run.
    kel_mdb_ = log()->database_name();
    fs::create_directories(transfer_dir());
    for (int n = 1; n <= kMails; ++n) write_mail(transfer_dir(), n);
  }

  // Runs the import and calls `probe` once, while the progress panel is up; with `moved`, once the
  // bar has moved too (the run clears stopFlag after its start call).
  void import_with_probe(const std::function<void()>& probe, bool moved = false) {
    // The command below returns only when the import has ended, so the probe is called from a
    // timer that fires while the run processes events.
    QTimer timer;
    bool probed = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (!probed && log()->progress_panel()->isVisible() && (!moved || log()->progress_panel()->bar()->value() > 0)) {
        // Set before the call: the probe itself may let events through, and the timer would
        // otherwise enter it a second time.
        probed = true;
        probe();
      }
    });
    timer.start(0);
    log()->action("menu_log")->trigger();
    timer.stop();
    // Without this check a run that was too short would skip the probe unnoticed. Being fatal, it
    // leaves this helper but not the calling test.
    ASSERT_TRUE(probed) << "the run ended before the probe could run";
  }

  // Searches the tree at every depth and returns null when there is no such node.
  QTreeWidgetItem* node_named(const QString& text) const {
    const QList<QTreeWidgetItem*> found = log()->tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }

  // Finds the import's report by its first words; rfind with position 0 tests only the start of
  // the text. Without a report the result is empty.
  std::u16string counts_shown() const {
    for (const std::u16string& text : script_.messages()) {
      if (text.rfind(u"登録 : ", 0) == 0) return text;
    }
    return {};
  }

  QString kel_mdb_;
};

TEST_F(LongRunTest, TheDataFileCommandsAreOffDuringTheImportAndOnAgainAfterIt) {
  const QStringList data_file_commands = {"menu_new",      "menu_open",     "menu_log",      "menu_sort_ase",
                                          "menu_sort_des", "menu_pop2_del", "menu_pop3_new", "menu_datCOMP",
                                          "menu_del_all",  "menu_date",     "popup_move",    "menu_option"};
  for (const QString& name : data_file_commands) ASSERT_TRUE(log()->action(name)->isEnabled()) << name.toStdString();
  ASSERT_FALSE(log()->action("menu_past")->isEnabled());  // not live before the run either (no copy yet)
  QPushButton other_window_button(QStringLiteral("another window's command"));
  // A widget outside the browser can be registered, and is then switched off and on together with
  // the browser's own commands.
  log()->block_DuringLongRun(&other_window_button);
  // Cleared so that the count of dialogs at the end covers only the run.
  script_.shown.clear();

  std::map<QString, bool> enabled_during;
  // Each flag starts with the opposite of its expected value, so a value that the probe did not
  // set makes a check fail.
  bool tree_enabled = true, panel_enabled = true, header_enabled = true, sheet_enabled = true;
  bool body_read_only = false, stop_enabled = false, end_enabled = false, other_button_enabled = true;
  bool start_button_enabled = true, list_enabled = false;
  QString opened_during;
  import_with_probe([&] {
    for (const QString& name : data_file_commands) enabled_during[name] = log()->action(name)->isEnabled();
    tree_enabled = log()->tree()->isEnabled();
    panel_enabled = log()->open_panel()->isEnabled();
    header_enabled = log()->header_panel()->isEnabled();
    sheet_enabled = log()->data_sheet()->isEnabled();
    body_read_only = log()->body_view()->isReadOnly();
    stop_enabled = log()->progress_panel()->stop_button()->isEnabled();
    end_enabled = log()->action("menu_end")->isEnabled();
    list_enabled = log()->action("menu_list")->isEnabled();
    start_button_enabled = log()->toolbar_button("start")->isEnabled();
    other_button_enabled = other_window_button.isEnabled();

    // Every way of opening another data file is tried mid-run.
    QTreeWidgetItem* other = node_named(QStringLiteral("other"));
    if (other != nullptr) {
      const QRect at = log()->tree()->visualItemRect(other);
      QTest::mouseClick(log()->tree()->viewport(), Qt::LeftButton, {}, at.center());
    }
    log()->action("menu_open")->trigger();
    // These calls go past the disabled controls straight to the entry points, which must therefore
    // refuse by themselves.
    log()->dbopen(utf8::to_utf16(data_file("other.mdb").string()));
    log()->recent_Click(1);
    log()->run_toolbar_key(QStringLiteral("start"));  // a second import into the same file
    // Read inside the run, because a file opened and then replaced again would not show in the
    // name afterwards.
    opened_during = log()->database_name();
  });

  for (const QString& name : data_file_commands) EXPECT_FALSE(enabled_during[name]) << name.toStdString();
  EXPECT_FALSE(tree_enabled);
  EXPECT_FALSE(panel_enabled);
  EXPECT_FALSE(header_enabled);
  EXPECT_FALSE(sheet_enabled);
  EXPECT_TRUE(body_read_only);
  EXPECT_FALSE(start_button_enabled);
  EXPECT_FALSE(other_button_enabled);
  EXPECT_TRUE(stop_enabled);
  EXPECT_TRUE(end_enabled);
  EXPECT_TRUE(list_enabled);  // view commands stay

  // Nothing was opened; the run went through without a single failure.
  EXPECT_EQ(opened_during, kel_mdb_);
  EXPECT_EQ(log()->database_name(), kel_mdb_);
  EXPECT_FALSE(log()->open_panel()->isVisible());
  EXPECT_EQ(counts_shown(), u"登録 : 400　重複 : 0　エラー : 0");
  // The report is the only dialog: the refused attempts raise none of their own.
  EXPECT_EQ(script_.shown.size(), 1u);
  // Each imported mail leaves the transfer folder, so a run without failures empties it.
  EXPECT_EQ(files_in(transfer_dir()), 0);
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("400/400"));

  // Everything is back as it was.
  for (const QString& name : data_file_commands) EXPECT_TRUE(log()->action(name)->isEnabled()) << name.toStdString();
  // This command was off before the run and must stay off: the end of a run restores the earlier
  // states and does not simply enable everything.
  EXPECT_FALSE(log()->action("menu_past")->isEnabled());
  EXPECT_TRUE(log()->tree()->isEnabled());
  EXPECT_TRUE(log()->open_panel()->isEnabled());
  EXPECT_TRUE(log()->header_panel()->isEnabled());
  EXPECT_TRUE(log()->data_sheet()->isEnabled());
  EXPECT_FALSE(log()->body_view()->isReadOnly());
  EXPECT_TRUE(log()->toolbar_button("start")->isEnabled());
  EXPECT_TRUE(other_window_button.isEnabled());
  EXPECT_FALSE(log()->long_run_active());
}

TEST_F(LongRunTest, ClosingTheFrameMidRunStopsTheRunAndClosesWhenItEnded) {
  // Enough mails that the run lets events through several times.
  constexpr int kMany = 3000;
  for (int n = kMails + 1; n <= kMany; ++n) write_mail(transfer_dir(), n);
  bool closed_at_once = true;
  // Waits until the bar has moved. Closing sets the stop request, and the run clears that flag
  // after its start call, so an earlier request would be lost.
  import_with_probe([&] { closed_at_once = frame()->close(); }, true);
  // The first close is refused because the run is still working on the file. It is carried out
  // after the run.
  EXPECT_FALSE(closed_at_once);
  const std::u16string counts = counts_shown();
  ASSERT_FALSE(counts.empty());
  // The number starts at index 5, after the two characters, blank, colon and blank of "登録 : ".
  // stoi stops at the wide space that follows it.
  const int stored = std::stoi(utf8::from_utf16(counts.substr(5)));
  EXPECT_LT(stored, kMany);
  // Stored mails leave the folder and the others stay, so none is lost or counted twice: 1200
  // stored would leave 1800.
  EXPECT_EQ(files_in(transfer_dir()), kMany - stored);

  // The postponed close is handled by the event loop, so it needs this turn before the frame can
  // be checked.
  QApplication::processEvents();
  EXPECT_TRUE(frame()->shut_down_done());
  EXPECT_FALSE(frame()->isVisible());
  EXPECT_FALSE(log()->data_file_open());
  EXPECT_TRUE(fs::exists(home_dir() / "kelkel.ini"));
}

TEST_F(LongRunTest, GuardsNestAndOnlyTheOutermostEnablesAgain) {
  {
    // The scopes set the order: the inner guard ends first, and the checks after it run while the
    // outer one still lives.
    LongRunGuard outer(*log());
    {
      LongRunGuard inner(*log());
      EXPECT_FALSE(log()->action("menu_open")->isEnabled());
    }
    EXPECT_TRUE(log()->long_run_active());
    // The end of the inner guard must not enable the commands, or a file could be opened while the
    // outer run still works.
    EXPECT_FALSE(log()->action("menu_open")->isEnabled());
    EXPECT_FALSE(log()->tree()->isEnabled());
  }
  EXPECT_FALSE(log()->long_run_active());
  EXPECT_TRUE(log()->action("menu_open")->isEnabled());
  EXPECT_TRUE(log()->tree()->isEnabled());
}

TEST_F(LongRunTest, FieldNamesStayReadableWhileTheHeaderIsOff) {
  // Stands in for a run: the guard keeps the header off until the end of the test.
  LongRunGuard guard(*log());
  for (int i = 0; i < 6; ++i) {
    // The buttons are found by object name, Option2_0 to Option2_5.
    auto* key = log()->findChild<QRadioButton*>(QStringLiteral("Option2_%1").arg(i));
    ASSERT_NE(key, nullptr);
    EXPECT_FALSE(key->isEnabled());
    const QPalette& p = key->palette();
    // A disabled button draws its text from the palette's Disabled group. With the same colours as
    // in the Active group, the field names are not greyed.
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::WindowText), p.color(QPalette::Active, QPalette::WindowText)) << i;
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::ButtonText), p.color(QPalette::Active, QPalette::ButtonText)) << i;
  }
}

}  // namespace
}  // namespace kel::ui::test
