// The record view: sorting, navigation, the position box, the body-save rules and the field boxes,
// over a real data file of Japanese mails.

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "db/record_set.h"
#include "jcode/utf8.h"
#include "ui/browser/body_view.h"
#include "ui/browser/field_box.h"
#include "ui/browser/navigation_bar.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

// Drives the record view of the running program over a data file of five mails and checks both
// what the widgets show and what the file stores. Before each test the fixture writes the file,
// starts the program and opens the file, so a test begins on record 1 of 5 in ascending id order.
// The tests act through clicks, key presses, focus changes and menu actions, because leaving a
// widget or a record is what triggers saving. They then compare the boxes with the rows read back
// from the file. The position text, such as "2/5", is the usual sign of where the view stands.
class RecordViewTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    fs::create_directories(data_dir());
    add_mails(data_file("a.mdb"), japanese_mails());
    ASSERT_TRUE(start());
    log()->dbopen(utf8::to_utf16(data_file("a.mdb").string()));
    // The tests hard-code positions and ids, so they depend on starting at the first of exactly
    // five records. A failed assertion here keeps the test body from running.
    ASSERT_EQ(log()->count_text()->text(), QStringLiteral("1/5"));
  }

  // Boxes and key buttons share one numbering: box 3 shows the subject, and key button 3 sorts by
  // it.
  QString subject() const { return log()->field_box(3)->text(); }
  QString id() const { return log()->field_box(0)->text(); }
  // Taking the focus first makes the widget that had it lose it, so a jump also runs that widget's
  // leaving rules before Return commits the position.
  void jump(const QString& text) {
    QLineEdit* box = log()->count_text();
    box->setFocus();
    box->setText(text);
    press_key(box, Qt::Key_Return);
  }
  void nav(NavigationBar::Move move) { QTest::mouseClick(log()->navigation()->button(move), Qt::LeftButton); }
  // The subjects of the view from its first record on.
  QStringList subjects_in_view() {
    QStringList subjects;
    nav(NavigationBar::First);
    // The fifth Next is pressed on the last record and stays there. The view is therefore left at
    // 5/5, and a caller that needs another position must move again.
    for (int i = 0; i < 5; ++i) {
      subjects << subject();
      nav(NavigationBar::Next);
    }
    return subjects;
  }
  static QStringList sorted_subjects(bool descending) {
    std::vector<std::string> bytes;
    for (const Mail& mail : japanese_mails()) bytes.push_back(utf8::from_utf16(mail.subject));
    // The expected order is that of the UTF-8 bytes, not a Japanese dictionary order. std::string
    // compares its bytes as unsigned values, so kana and kanji, whose lead bytes are above 0x7F,
    // come after ASCII.
    std::sort(bytes.begin(), bytes.end());
    // Reversing is enough for the descending list: subjects that compare equal are identical
    // bytes, so their order among themselves cannot be seen.
    if (descending) std::reverse(bytes.begin(), bytes.end());
    QStringList subjects;
    for (const std::string& s : bytes) subjects << QString::fromStdString(s);
    return subjects;
  }
};

TEST_F(RecordViewTest, TheFirstRecordIsShownInItsBoxesAndBody) {
  EXPECT_EQ(id(), QStringLiteral("1"));
  EXPECT_EQ(log()->field_box(1)->text(), QStringLiteral("山田 太郎 <yamada@example.jp>"));
  EXPECT_EQ(log()->field_box(2)->text(), QStringLiteral("1999/05/10 9:15:00"));
  EXPECT_EQ(subject(), QStringLiteral("会議の日程について"));
  EXPECT_EQ(log()->field_box(4)->text(), QStringLiteral("佐藤 花子 <sato@example.jp>"));
  EXPECT_EQ(log()->field_box(5)->text(), QString());
  EXPECT_TRUE(log()->body_view()->toPlainText().startsWith(QStringLiteral("佐藤様\n\nお世話になっております。")));
  EXPECT_TRUE(log()->field_box(0)->isReadOnly());
  EXPECT_TRUE(log()->key_button(0)->isChecked());
}

TEST_F(RecordViewTest, NavigationButtonsMoveAndStayWithinTheRecords) {
  nav(NavigationBar::Next);
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("2/5"));
  EXPECT_EQ(id(), QStringLiteral("2"));
  nav(NavigationBar::Last);
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("5/5"));
  nav(NavigationBar::Next);  // past the last record: stays on it
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("5/5"));
  // Going back once from the end must give 4/5. Had the press past the end been counted as
  // position 6, this would show 5/5.
  nav(NavigationBar::Previous);
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("4/5"));
  nav(NavigationBar::First);
  nav(NavigationBar::Previous);
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("1/5"));
}

struct JumpCase {
  const char* name;
  const char16_t* typed;
  const char* shown;
  // For a valid jump the id equals the position, because the view is still in ascending id order.
  int id;  // 0: no current record
};

class PositionBoxTest : public RecordViewTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(PositionBoxTest, EnterJumpsToTheTypedPosition) {
  const JumpCase& c = GetParam();
  jump(QString::fromStdU16String(c.typed));
  EXPECT_EQ(log()->count_text()->text(), QString::fromLatin1(c.shown));
  // A jump to nowhere clears the current record but leaves the five records in the view.
  EXPECT_EQ(log()->view_count(), 5);
  if (c.id > 0) {
    EXPECT_EQ(id(), QString::number(c.id));
    EXPECT_FALSE(log()->body_view()->toPlainText().isEmpty());
  } else {
    EXPECT_EQ(id(), QString());
    EXPECT_TRUE(log()->body_view()->toPlainText().isEmpty());
  }
  // The whole text is selected afterwards, so the next position typed replaces it.
  EXPECT_EQ(log()->count_text()->selectedText(), log()->count_text()->text());
}

// In "3/120" only the part before the slash counts, and the total is redrawn as 5.
// "99999999999999" does not fit in 32 bits and must end at 0/5, not wrap round to some valid
// position.
INSTANTIATE_TEST_SUITE_P(Typed, PositionBoxTest,
                         ::testing::Values(JumpCase{"plain", u"3", "3/5", 3}, JumpCase{"slash", u"3/120", "3/5", 3},
                                           JumpCase{"blanks", u"  2 ", "2/5", 2}, JumpCase{"last", u"5", "5/5", 5},
                                           JumpCase{"zero", u"0", "0/5", 0}, JumpCase{"beyond", u"9", "0/5", 0},
                                           JumpCase{"letters", u"abc", "0/5", 0},
                                           JumpCase{"huge", u"99999999999999", "0/5", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordViewTest, KeyButtonsAndDirectionsSortTheView) {
  QTest::mouseClick(log()->key_button(3), Qt::LeftButton);
  EXPECT_EQ(log()->sort_key(), 3);
  EXPECT_EQ(log()->sort_text(), u"[件名] Asc");
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("1/5"));
  EXPECT_EQ(subjects_in_view(), sorted_subjects(false));

  // Changing the direction keeps the sort key, and the menu items and toolbar buttons must both
  // follow it.
  log()->action("menu_sort_des")->trigger();
  EXPECT_EQ(log()->sort_descending(), 1);
  EXPECT_EQ(log()->sort_text(), u"[件名] Desc");
  EXPECT_TRUE(log()->action("menu_sort_des")->isChecked());
  EXPECT_FALSE(log()->action("menu_sort_ase")->isChecked());
  EXPECT_TRUE(log()->toolbar_button("kdown")->isChecked());
  EXPECT_FALSE(log()->toolbar_button("sdown")->isChecked());
  EXPECT_EQ(subjects_in_view(), sorted_subjects(true));

  // Descending again: no second sort (the view stays on its record).
  jump(QStringLiteral("3"));
  // A new sort goes back to the first record, so staying at 3/5 shows that none took place. The
  // upper-case key also shows that the letter case of a toolbar key does not matter.
  log()->run_toolbar_key(QStringLiteral("KDOWN"));
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("3/5"));

  // The date key while descending.
  QTest::mouseClick(log()->key_button(2), Qt::LeftButton);
  // A new key keeps the current direction, so the newest date comes first here and the oldest
  // after "sdown".
  EXPECT_EQ(log()->sort_text(), u"[日時] Desc");
  EXPECT_EQ(log()->field_box(2)->text(), QStringLiteral("2001/02/03 4:05:06"));

  log()->run_toolbar_key(QStringLiteral("sdown"));
  EXPECT_EQ(log()->sort_text(), u"[日時] Asc");
  EXPECT_TRUE(log()->action("menu_sort_ase")->isChecked());
  EXPECT_TRUE(log()->toolbar_button("sdown")->isChecked());
  EXPECT_FALSE(log()->toolbar_button("kdown")->isChecked());
  EXPECT_EQ(log()->field_box(2)->text(), QStringLiteral("1998/12/24 18:30:00"));
}

TEST_F(RecordViewTest, OpeningAnotherFileStartsOverInIdOrderAscending) {
  // Both the key and the direction are moved off their defaults first, so that either one carried
  // over to the new file would be noticed.
  QTest::mouseClick(log()->key_button(3), Qt::LeftButton);
  log()->action("menu_sort_des")->trigger();
  add_mails(data_file("b.mdb"), japanese_mails());
  log()->dbopen(utf8::to_utf16(data_file("b.mdb").string()));
  EXPECT_EQ(log()->sort_key(), 0);
  EXPECT_EQ(log()->sort_descending(), 0);
  EXPECT_TRUE(log()->key_button(0)->isChecked());
  EXPECT_EQ(id(), QStringLiteral("1"));
  EXPECT_TRUE(log()->action("menu_sort_ase")->isChecked());
  EXPECT_TRUE(log()->toolbar_button("sdown")->isChecked());
}

TEST_F(RecordViewTest, ShowingAndLeavingRecordsChangesNothingStored) {
  const fs::path file = data_file("a.mdb");
  const std::vector<std::string> before = dump_rows(file);
  ASSERT_EQ(before.size(), 5u);
  // Visit every record with the focus in the body view and in each field box, by every way of
  // moving, with the data sheet shown and hidden.
  log()->body_view()->setFocus();
  // The moves go to 2, 3, 4 and 5, and the last press stays on 5.
  for (int i = 0; i < 5; ++i) nav(NavigationBar::Next);
  // Box 0 is left out because it is read-only. Box 1 has the focus when record 5 is left, box 2
  // for record 4, box 3 for record 3 and box 4 for record 2; with box 5 the view is already on
  // record 1.
  for (int box = 1; box < 6; ++box) {
    log()->field_box(box)->setFocus();
    nav(NavigationBar::Previous);
  }
  log()->body_view()->setFocus();
  jump(QStringLiteral("4"));
  log()->body_view()->setFocus();
  QTest::mouseClick(log()->key_button(2), Qt::LeftButton);
  log()->action("menu_list")->trigger();
  nav(NavigationBar::Last);
  log()->action("menu_list")->trigger();
  log()->body_view()->setFocus();
  nav(NavigationBar::First);
  log()->count_text()->setFocus();
  // The program is stopped before the rows are read again, so that anything written while closing
  // would show up as well.
  stop();
  EXPECT_EQ(dump_rows(file), before);
}

TEST_F(RecordViewTest, TheBodySaveStateMachineStoresAnEditWhenTheViewLeavesTheRecord) {
  const fs::path file = data_file("a.mdb");
  BodyView* body = log()->body_view();
  // The state is 0 while the body view lacks the focus, -1 once it has the focus with nothing
  // changed, and 1 after its text changes.
  EXPECT_EQ(log()->body_edit_state(), 0);
  body->setFocus();
  EXPECT_EQ(log()->body_edit_state(), -1);
  // Typing goes in at the cursor, so it is moved to the end to make the edit an addition to the
  // body.
  QTextCursor cursor = body->textCursor();
  cursor.movePosition(QTextCursor::End);
  body->setTextCursor(cursor);
  type_text(body, QStringLiteral("追記しました"));
  EXPECT_EQ(log()->body_edit_state(), 1);
  nav(NavigationBar::Next);  // validate: saved, armed again, then the next body arrives
  // The state is 1 although nobody has typed in record 2: the arriving body counts as a change.
  // The state alone therefore does not prove an edit, and the stored body of record 2 is compared
  // below.
  EXPECT_EQ(log()->body_edit_state(), 1);
  const std::u16string expected = japanese_mails()[0].body + u"追記しました";
  EXPECT_EQ(stored_text(file, 1, "内容"), expected);

  // Leaving the body view saves at once; the state goes back to idle.
  log()->count_text()->setFocus();  // nothing typed since the move: nothing to store
  EXPECT_EQ(log()->body_edit_state(), 0);
  EXPECT_EQ(stored_text(file, 2, "内容"), japanese_mails()[1].body);
  body->setFocus();
  EXPECT_EQ(log()->body_edit_state(), -1);
  // No cursor move this time: the newly loaded body has its cursor at the start, so the text lands
  // in front.
  type_text(body, QStringLiteral("冒頭"));
  log()->count_text()->setFocus();
  EXPECT_EQ(log()->body_edit_state(), 0);
  EXPECT_EQ(stored_text(file, 2, "内容"), u"冒頭" + japanese_mails()[1].body);
  // The other records are as they were.
  EXPECT_EQ(stored_text(file, 3, "内容"), japanese_mails()[2].body);
  EXPECT_EQ(stored_text(file, 4, "内容"), japanese_mails()[3].body);
}

TEST_F(RecordViewTest, AnEditOfTheFieldBoxesIsStoredAndTheDateBoxTakesTheGeneralForm) {
  const fs::path file = data_file("a.mdb");
  FieldBox* date = log()->field_box(2);
  date->setFocus();
  EXPECT_EQ(date->selectedText(), date->text());  // the whole text selected
  date->clear();
  type_text(date, QStringLiteral("1999/5/1 9:05"));
  log()->field_box(3)->setFocus();  // leaving the date box rewrites it
  EXPECT_EQ(date->text(), QStringLiteral("1999/05/01 9:05:00"));
  log()->field_box(3)->selectAll();
  type_text(log()->field_box(3), QStringLiteral("件名を変更"));
  nav(NavigationBar::Next);
  // One date has three spellings: typed "1999/5/1 9:05", shown "1999/05/01 9:05:00" with an
  // unpadded hour, and stored "1999-05-01 09:05:00".
  EXPECT_EQ(stored_text(file, 1, "日時"), u"1999-05-01 09:05:00");
  EXPECT_EQ(stored_text(file, 1, "件名"), u"件名を変更");
  EXPECT_EQ(stored_text(file, 1, "差出人"), japanese_mails()[0].sender);
  nav(NavigationBar::Previous);
  EXPECT_EQ(log()->field_box(2)->text(), QStringLiteral("1999/05/01 9:05:00"));
  EXPECT_EQ(subject(), QStringLiteral("件名を変更"));
}

TEST_F(RecordViewTest, ATextThatIsNoDateIsRefusedAndNothingIsStored) {
  const fs::path file = data_file("a.mdb");
  const std::vector<std::string> before = dump_rows(file);
  FieldBox* date = log()->field_box(2);
  date->setFocus();
  date->clear();
  type_text(date, QStringLiteral("1999/13/45"));
  log()->field_box(1)->setFocus();
  EXPECT_EQ(date->text(), QStringLiteral("1999/13/45"));  // no date: left as typed
  nav(NavigationBar::Next);
  // One message in all, although the box was left and a move was then tried.
  EXPECT_EQ(script_.messages().size(), 1u);
  EXPECT_EQ(dump_rows(file), before);
}

TEST_F(RecordViewTest, ABadDateKeepsTheViewOnTheRecordWithTheOtherEditsUntilItIsCorrected) {
  const fs::path file = data_file("a.mdb");
  nav(NavigationBar::Next);
  ASSERT_EQ(log()->count_text()->text(), QStringLiteral("2/5"));
  // Read before the edits, as the value the refused date must leave in place.
  const std::u16string stored_date = stored_text(file, 2, "日時");
  FieldBox* subject_box = log()->field_box(3);
  subject_box->setFocus();
  subject_box->selectAll();
  type_text(subject_box, QStringLiteral("件名を直しました"));
  FieldBox* date = log()->field_box(2);
  date->setFocus();
  date->selectAll();
  type_text(date, QStringLiteral("2023/13/01"));
  nav(NavigationBar::Previous);

  ASSERT_EQ(script_.messages().size(), 1u);  // the conversion message
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("2/5"));
  EXPECT_EQ(id(), QStringLiteral("2"));
  EXPECT_EQ(subject(), QStringLiteral("件名を直しました"));
  EXPECT_EQ(date->text(), QStringLiteral("2023/13/01"));
  EXPECT_TRUE(date->hasFocus());
  // The save is not all or nothing: the valid subject is stored although the date beside it is
  // refused.
  EXPECT_EQ(stored_text(file, 2, "件名"), u"件名を直しました");
  EXPECT_EQ(stored_text(file, 2, "日時"), stored_date);

  // Corrected, the date is stored and the view moves on.
  date->selectAll();
  type_text(date, QStringLiteral("2023/12/01"));
  nav(NavigationBar::Previous);
  // Still one message, the earlier one, so the corrected date passes without another.
  EXPECT_EQ(script_.messages().size(), 1u);
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("1/5"));
  // A date typed without a time is stored as midnight.
  EXPECT_EQ(stored_text(file, 2, "日時"), u"2023-12-01 00:00:00");
  EXPECT_EQ(stored_text(file, 2, "件名"), u"件名を直しました");
}

TEST_F(RecordViewTest, TheIdBoxCannotBeEdited) {
  FieldBox* box = log()->field_box(0);
  box->setFocus();
  type_text(box, QStringLiteral("99"));
  EXPECT_EQ(box->text(), QStringLiteral("1"));
}

}  // namespace
}  // namespace kel::ui::test
