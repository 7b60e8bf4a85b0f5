// The record commands through the real main window: new, delete, delete all, copy and paste, the
// date change, and the data sheet popup's delete, copy and move (with the chooser).

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>

#include "db/database.h"
#include "jcode/utf8.h"
#include "ui/browser/data_sheet.h"
#include "ui/browser/progress_panel.h"
#include "ui/shell/select_file.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

// Runs the record commands on a data file prepared on disk and compares what the window shows with
// what the file holds. open() writes the mails, starts the program and opens the file; a test then
// queues its dialog answers in script_, triggers a toolbar key or menu action, and reads the
// position box, the dialogs shown and the stored rows. Answers must be queued before the command,
// since its dialogs come up while it runs. The position box reads "current/total", and many tests
// call refresh_Count() before reading it. DeleteAllStopTest reuses all this with enough records to
// interrupt a running deletion.
class RecordCommandsTest : public UiTest {
 protected:
  // Adds to the file if it already exists, which is why tests that loop over cases remove it after
  // each one, and why an empty list simply opens a file filled beforehand. The dialogs of the
  // start are forgotten at the end, so later counts cover the tested command alone.
  void open(const std::string& name, const std::vector<Mail>& mails) {
    fs::create_directories(data_dir());
    add_mails(data_file(name), mails);
    ASSERT_TRUE(start());
    log()->dbopen(utf8::to_utf16(data_file(name).string()));
    script_.shown.clear();
  }
  QString position() const { return log()->count_text()->text(); }
  std::vector<std::u16string> questions() const {
    std::vector<std::u16string> texts;
    for (const ShownDialog& d : script_.shown)
      if (d.kind == DialogKind::Question) texts.push_back(d.text);
    return texts;
  }
  void select_rows(const std::vector<int>& rows) {
    DataSheet* sheet = log()->data_sheet();
    // Each select() below adds to the selection, so rows left from an earlier call would otherwise
    // be included. The Rows flag widens the single index in column 0 to the whole row.
    sheet->clearSelection();
    for (int row : rows)
      sheet->selectionModel()->select(sheet->model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  void set_filter(const std::u16string& criteria) {
    // This filters and rereads the base set only. A test that needs the hits in the view calls
    // choose_SortKey() afterwards to have it rebuilt.
    log()->base_set()->set_filter(criteria);
    log()->base_set()->requery();
  }
  // The chooser, when it opens, picks `file` in its folder list's folder (or nothing).
  void choose_in_chooser(const std::string& file) {
    // `file` is captured by value because the callback runs later, when the chooser opens and this
    // method has long returned.
    script_.on_window = [file](QDialog& window) {
      auto* chooser = qobject_cast<SelectFile*>(&window);
      ASSERT_NE(chooser, nullptr);
      const auto items = chooser->file_list()->findItems(QString::fromStdString(file), Qt::MatchExactly);
      // Exactly one match is required before items[0] is used; a missing file name ends the
      // callback here.
      ASSERT_EQ(items.size(), 1);
      chooser->file_list()->setCurrentItem(items[0]);
      chooser->menu_close_Click();
    };
  }
};

TEST_F(RecordCommandsTest, NewRecordFromTheToolbarIsEmptyAndCurrent) {
  open("a.mdb", japanese_mails());
  log()->run_toolbar_key("new");
  log()->refresh_Count();
  // The five sample mails have IDs 1 to 5, so the new record is number 6 in both the position and
  // the ID box.
  EXPECT_EQ(position(), QStringLiteral("6/6"));
  EXPECT_EQ(log()->field_box(0)->text(), QStringLiteral("6"));
  EXPECT_TRUE(log()->field_box(1)->text().isEmpty());
  EXPECT_EQ(dump_rows(data_file("a.mdb")).size(), 6u);
}

TEST_F(RecordCommandsTest, DeletingTheCurrentRecord) {
  struct Case {
    int start;  // 1-based position of the deleted record
    Answer answer;
    const char* after;  // position box after the next count
  };
  // Deleting the last of five moves back to the new last record, 4/4. Deleting the second lets its
  // follower take the place, 2/4. A No leaves 3/5.
  const Case cases[] = {{5, Answer::Yes, "4/4"}, {2, Answer::Yes, "2/4"}, {3, Answer::No, "3/5"}};
  for (const Case& c : cases) {
    open("a.mdb", japanese_mails());
    log()->count_text()->setText(QString::number(c.start));
    log()->jump_ToPosition();
    script_.answer_question(c.answer);
    log()->action("menu_del_rec")->trigger();
    log()->refresh_Count();
    EXPECT_EQ(questions(), std::vector<std::u16string>{u"表示されているデータを削除してもよろしいですか？"});
    EXPECT_EQ(position(), QString::fromLatin1(c.after)) << c.start;
    // The program is stopped before its file is removed. Without the removal the next case would
    // add five mails to the leftovers and its totals would be wrong.
    stop();
    fs::remove(data_file("a.mdb"));
  }
}

TEST_F(RecordCommandsTest, DeletingTheOnlyRecordLeavesAnEmptyViewAndThenNothingIsAsked) {
  open("a.mdb", {japanese_mails()[0]});
  script_.answer_question(Answer::Yes);
  log()->run_toolbar_key("del");
  log()->refresh_Count();
  EXPECT_EQ(position(), QStringLiteral("0/0"));
  // With no record left, none of these three commands may ask anything. The dialog list is not
  // cleared in between, so the single question counted below is the one from the first deletion.
  log()->run_toolbar_key("del");
  log()->run_toolbar_key("delall");
  log()->action("menu_date")->trigger();
  EXPECT_EQ(questions().size(), 1u);
}

TEST_F(RecordCommandsTest, DeleteAllUnderAFilterDeletesTheHitsAndClearingShowsTheRest) {
  std::vector<Mail> mails = japanese_mails();
  // Gives the filter two hits, records 2 and 5, so that deleting them leaves three of the five.
  mails[4].subject = mails[1].subject;
  open("a.mdb", mails);
  set_filter(u"[件名] = '見積書送付のお願い'");
  log()->choose_SortKey(0);  // rebuilds the view with the filter in force
  log()->refresh_Count();
  EXPECT_EQ(position(), QStringLiteral("1/2"));
  // The first Yes confirms the deletion, the second agrees to clear the filter; only then does the
  // view show the remaining records as 1/3.
  script_.answer_question(Answer::Yes);
  script_.answer_question(Answer::Yes);
  log()->run_toolbar_key("delall");
  EXPECT_EQ(questions(), (std::vector<std::u16string>{u"2 件のデータを削除してもよろしいですか？",
                                                      u"データが削除されました。検索条件をクリアーしますか？"}));
  EXPECT_EQ(script_.shown[0].default_answer, Answer::No);
  EXPECT_EQ(position(), QStringLiteral("1/3"));
  EXPECT_TRUE(log()->sort_text().empty());  // cleared as the clearing command clears it
  EXPECT_EQ(dump_rows(data_file("a.mdb")).size(), 3u);
}

TEST_F(RecordCommandsTest, DeclinedDeleteAllChangesNothing) {
  open("a.mdb", japanese_mails());
  script_.answer_question(Answer::No);
  log()->action("menu_del_all")->trigger();
  EXPECT_EQ(questions(), std::vector<std::u16string>{u"5 件のデータを削除してもよろしいですか？"});
  EXPECT_EQ(dump_rows(data_file("a.mdb")).size(), 5u);
}

// 全削除 over enough records that the run lets events through many times; `probe` runs once while
// the panel is up and the bar has moved (the run has cleared stopFlag by then).
class DeleteAllStopTest : public RecordCommandsTest {
 protected:
  static constexpr int kRecords = 8000;
  void SetUp() override {
    RecordCommandsTest::SetUp();
    fs::create_directories(data_dir());
    add_generated_mails(data_file("a.mdb"), kRecords);
    // The empty list adds nothing; the generated records must already be in the file when it is
    // opened.
    open("a.mdb", {});
    ASSERT_EQ(position(), QStringLiteral("1/8000"));
  }
  // The menu action returns only when the run is over, so `probe` has to come from inside it: a
  // zero-interval timer fires whenever the run lets events through. The assertion at the end
  // catches a run too short to be interrupted, which would make the caller's checks meaningless.
  void delete_all_with_probe(const std::function<void()>& probe) {
    QTimer timer;
    bool probed = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (!probed && log()->progress_panel()->isVisible() && log()->progress_panel()->bar()->value() > 0) {
        // Set before the call, so that a timer event arriving while `probe` is working can't start
        // it a second time.
        probed = true;
        probe();
      }
    });
    timer.start(0);
    script_.answer_question(Answer::Yes);
    log()->action("menu_del_all")->trigger();
    timer.stop();
    ASSERT_TRUE(probed) << "the run ended before the probe could run";
  }
};

TEST_F(DeleteAllStopTest, StopEndsTheRunAndTheRestStays) {
  delete_all_with_probe([&] { log()->progress_panel()->stop_button()->click(); });
  const std::size_t left = dump_rows(data_file("a.mdb")).size();
  EXPECT_GT(left, 0u);
  EXPECT_LT(left, static_cast<std::size_t>(kRecords));
  // No follow-up question: the view shows what is left, and the commands are live again.
  EXPECT_EQ(questions(), std::vector<std::u16string>{u"8000 件のデータを削除してもよろしいですか？"});
  EXPECT_EQ(position(), QStringLiteral("1/%1").arg(left));
  EXPECT_FALSE(log()->progress_panel()->isVisible());
  EXPECT_TRUE(log()->action("menu_del_all")->isEnabled());
  // The first records of the view are the ones left.
  EXPECT_EQ(stored_text(data_file("a.mdb"), 1, "件名"), u"件名 1");
  // The run deletes from the end of the view. If 3000 records are left, they are IDs 1 to 3000,
  // and the one with ID 3000 still carries the subject number 3000.
  EXPECT_EQ(stored_text(data_file("a.mdb"), static_cast<std::int64_t>(left), "件名"),
            u"件名 " + utf8::to_utf16(std::to_string(left)));
}

TEST_F(DeleteAllStopTest, TheCloseBoxStopsTheRunAndTheFrameClosesAfterIt) {
  // Starts as true so that the check below passes only if close() really was called and refused
  // during the run.
  bool closed_at_once = true;
  delete_all_with_probe([&] { closed_at_once = frame()->close(); });
  EXPECT_FALSE(closed_at_once);
  const std::size_t left = dump_rows(data_file("a.mdb")).size();
  EXPECT_GT(left, 0u);
  EXPECT_LT(left, static_cast<std::size_t>(kRecords));
  EXPECT_EQ(questions().size(), 1u);
  // Gives the postponed closing its turn in the event loop before the frame is examined.
  QApplication::processEvents();
  EXPECT_TRUE(frame()->shut_down_done());
  EXPECT_FALSE(frame()->isVisible());
  EXPECT_FALSE(log()->data_file_open());
}

TEST_F(RecordCommandsTest, CopyWithoutACurrentRecordKeepsTheLastCopy) {
  open("a.mdb", japanese_mails());
  // Position 99 lies beyond the five records, which leaves the view without a current one; the box
  // then shows 0/5.
  auto jump_outside = [&] {
    log()->count_text()->setText(QStringLiteral("99"));
    log()->jump_ToPosition();
    ASSERT_EQ(position(), QStringLiteral("0/5"));
  };
  // Nothing copied yet: paste stays off.
  jump_outside();
  log()->run_toolbar_key("copy");
  EXPECT_FALSE(log()->action("menu_past")->isEnabled());
  EXPECT_FALSE(log()->copy_buffer().copied);
  // A copy of record 2, then コピー without a current record: the paste adds record 2 again.
  log()->count_text()->setText(QStringLiteral("2"));
  log()->jump_ToPosition();
  log()->run_toolbar_key("copy");
  jump_outside();
  log()->run_toolbar_key("copy");
  EXPECT_TRUE(log()->action("menu_past")->isEnabled());
  log()->run_toolbar_key("past");
  // The pasted record takes the next ID, 6, and must match record 2, which shows that the second
  // copy command left the buffer alone.
  EXPECT_EQ(stored_text(data_file("a.mdb"), 6, "件名"), japanese_mails()[1].subject);
  EXPECT_EQ(stored_text(data_file("a.mdb"), 6, "差出人"), japanese_mails()[1].sender);
  EXPECT_TRUE(script_.messages().empty());
}

TEST_F(RecordCommandsTest, CopyEnablesPasteAndThePastedRecordGetsANewId) {
  open("a.mdb", japanese_mails());
  EXPECT_FALSE(log()->action("menu_past")->isEnabled());
  EXPECT_FALSE(log()->toolbar_button("past")->isVisible());
  // Record 1 has an empty ＣＣ.
  log()->run_toolbar_key("copy");
  EXPECT_TRUE(log()->action("menu_past")->isEnabled());
  EXPECT_TRUE(log()->toolbar_button("past")->isVisible());
  log()->run_toolbar_key("past");
  log()->refresh_Count();
  EXPECT_EQ(position(), QStringLiteral("6/6"));
  EXPECT_EQ(log()->field_box(0)->text(), QStringLiteral("6"));
  EXPECT_EQ(stored_text(data_file("a.mdb"), 6, "件名"), u"会議の日程について");
  EXPECT_EQ(stored_text(data_file("a.mdb"), 6, "ＣＣ"), u"");
  const auto rows = dump_rows(data_file("a.mdb"));
  // stored_text() gives an empty string for this field, so the raw row is needed to see that it is
  // stored as NULL and not as ''.
  EXPECT_NE(rows[5].find("|NULL|'会議の日程について'|"), std::string::npos) << rows[5];
}

TEST_F(RecordCommandsTest, DateChange) {
  struct Case {
    std::optional<std::u16string> answer;
    std::u16string date_of_1;  // the date of record 1 afterwards
    std::vector<std::u16string> messages;
  };
  // Record 1 starts as 1999/05/10, and the parts missing from the answer are kept: "2003/02" gives
  // 2003/02/10, "29/12" gives 2029/12/10. An empty optional stands for a cancelled input box.
  const Case cases[] = {
      {u"2000/", u"2000/05/10 9:15:00", {}},
      {u"2003/02", u"2003/02/10 9:15:00", {}},
      {u"2002/01/02", u"2002/01/02", {}},
      {u"abc", u"1999/05/10 9:15:00", {u"5 件のデータは日付にならないため変更されませんでした。"}},
      {u"99", u"1999/05/10 9:15:00", {}},  // two-digit years as the legacy engine read them
      {u"05/", u"2005/05/10 9:15:00", {}},
      {u"29/12", u"2029/12/10 9:15:00", {}},
      {std::nullopt, u"1999/05/10 9:15:00", {}},
  };
  for (const Case& c : cases) {
    open("a.mdb", japanese_mails());
    script_.answer_question(Answer::Yes);
    script_.answer_input(c.answer);
    log()->action("menu_date")->trigger();
    EXPECT_EQ(questions(), std::vector<std::u16string>{u"5件　日付を変更してもよろしいですか？"});
    // The question and the input box are always there; a refused date adds one message, so "abc"
    // makes three.
    ASSERT_EQ(script_.shown.size(), 2u + c.messages.size());
    EXPECT_EQ(script_.shown[1].text, u"日付の入力");
    EXPECT_EQ(script_.messages(), c.messages);
    // Both sides are cut to the ten characters of the date, with the expected slashes at 4 and 7
    // turned into the stored hyphens: "2000/05/10 9:15:00" becomes "2000-05-10". The time is not
    // compared here.
    EXPECT_EQ(stored_text(data_file("a.mdb"), 1, "日時").substr(0, 10),
              std::u16string(c.date_of_1).replace(4, 1, u"-").replace(7, 1, u"-").substr(0, 10));
    // A completed change ends on the last record; the position is not checked after a cancelled or
    // refused one.
    if (c.answer && c.messages.empty()) {
      EXPECT_EQ(position(), QStringLiteral("5/5"));
    }
    stop();
    fs::remove(data_file("a.mdb"));
  }
}

TEST_F(RecordCommandsTest, ADateChangeAcrossAnImpossibleDateLeavesThatRecordAndSaysHowMany) {
  std::vector<Mail> mails = japanese_mails();
  // Only a leap year has this day: with the year 1999 it would become 1999/02/29, which does not
  // exist.
  mails[2].date = u"2000/02/29 12:00:00";
  open("a.mdb", mails);
  script_.answer_question(Answer::Yes);
  script_.answer_input(u"1999");
  log()->action("menu_date")->trigger();
  EXPECT_EQ(script_.messages(), std::vector<std::u16string>{u"1 件のデータは日付にならないため変更されませんでした。"});
  EXPECT_EQ(stored_text(data_file("a.mdb"), 3, "日時"), u"2000-02-29 12:00:00");
  // Record 4 comes after the refused one and has the year 1999, so the run goes on past a failure.
  EXPECT_EQ(stored_text(data_file("a.mdb"), 4, "日時"), u"1999-02-03 04:05:06");
}

TEST_F(RecordCommandsTest, PopupDeleteAndCopyWorkOnTheSelectedRows) {
  open("a.mdb", japanese_mails());
  log()->run_toolbar_key("list");
  select_rows({0, 1});
  log()->action("popup_copy")->trigger();
  log()->refresh_Count();
  // Only the total is compared: five records plus two copies.
  EXPECT_EQ(position().section('/', 1), QStringLiteral("7"));
  const auto rows = dump_rows(data_file("a.mdb"));
  ASSERT_EQ(rows.size(), 7u);
  // Equal fields but the ID.
  EXPECT_EQ(rows[5].substr(rows[5].find('|')), rows[0].substr(rows[0].find('|')));
  // Cutting at the first "|" drops the ID. The copies follow in the order of the selected rows, so
  // row 6 is compared with row 1.
  EXPECT_EQ(rows[6].substr(rows[6].find('|')), rows[1].substr(rows[1].find('|')));

  // The rows are deliberately not adjacent and include the last one, a fresh copy; three of seven
  // go and four stay.
  select_rows({1, 3, 6});
  script_.answer_question(Answer::Yes);
  log()->action("popup_del")->trigger();
  EXPECT_EQ(questions(), std::vector<std::u16string>{u"選択されているデータを削除してもよろしいですか？"});
  log()->refresh_Count();
  EXPECT_EQ(position().section('/', 1), QStringLiteral("4"));
  EXPECT_EQ(dump_rows(data_file("a.mdb")).size(), 4u);
}

TEST_F(RecordCommandsTest, MovingWithADuplicateInTheTarget) {
  fs::create_directories(data_dir());
  // The target already holds the second mail, so of the three selected rows two are moved and one
  // is a duplicate that stays. The source ends with 5 - 2 = 3 records, the target with 1 + 2 = 3.
  add_mails(data_file("target.mdb"), {japanese_mails()[1]});
  open("a.mdb", japanese_mails());
  log()->run_toolbar_key("list");
  select_rows({0, 1, 2});
  choose_in_chooser("target.mdb");
  log()->action("popup_move")->trigger();
  EXPECT_EQ(script_.messages(), (std::vector<std::u16string>{u"データが登録されています｡移動できません｡",
                                                             u"登録 : 2　重複 : 1　エラー : 0"}));
  log()->refresh_Count();
  EXPECT_EQ(position().section('/', 1), QStringLiteral("3"));
  EXPECT_EQ(dump_rows(data_file("a.mdb")).size(), 3u);
  const auto target = dump_rows(data_file("target.mdb"));
  ASSERT_EQ(target.size(), 3u);
  // The moved records get the target's next IDs, 2 and 3, and keep their order from the sheet.
  EXPECT_EQ(stored_text(data_file("target.mdb"), 2, "件名"), u"会議の日程について");
  EXPECT_EQ(stored_text(data_file("target.mdb"), 3, "件名"), u"新年のご挨拶");
}

TEST_F(RecordCommandsTest, MovingIntoTheOpenFileOrCancellingChangesNothing) {
  open("a.mdb", japanese_mails());
  log()->run_toolbar_key("list");
  select_rows({0, 1});
  // With the open file as its own target, both selected records are already there. They count as
  // duplicates and are not deleted from the source.
  choose_in_chooser("a.mdb");
  log()->action("popup_move")->trigger();
  EXPECT_EQ(script_.messages().back(), u"登録 : 0　重複 : 2　エラー : 0");
  EXPECT_EQ(dump_rows(data_file("a.mdb")).size(), 5u);

  script_.shown.clear();
  script_.on_window = [](QDialog& window) { qobject_cast<SelectFile*>(&window)->menu_No_Click(); };
  log()->action("popup_move")->trigger();
  ASSERT_EQ(script_.shown.size(), 1u);
  // The chooser itself is recorded as a shown dialog, so one entry of this kind means that no
  // message or result count followed the cancel.
  EXPECT_EQ(script_.shown[0].kind, DialogKind::Window);
  EXPECT_EQ(dump_rows(data_file("a.mdb")).size(), 5u);
}

TEST_F(RecordCommandsTest, TheDataSheetPopupScreenshot) {
  open("a.mdb", japanese_mails());
  log()->run_toolbar_key("list");
  select_rows({1, 2});
  QMenu* popup = log()->popup_menu("popup");
  // popup() returns at once, unlike exec(), so the test can go on to examine and picture the open
  // menu. The events processed next let it paint.
  popup->popup(log()->data_sheet()->mapToGlobal(QPoint(40, 40)));
  QApplication::processEvents();
  for (QAction* item : popup->actions()) EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
  ASSERT_TRUE(popup->grab().save(QStringLiteral(KEL_SCREENSHOT_DIR "/kelkel_data_sheet_popup.png"), "PNG"));
  popup->hide();
}

}  // namespace
}  // namespace kel::ui::test
