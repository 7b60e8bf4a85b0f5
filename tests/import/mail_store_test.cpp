// The duplicate check and the record store on a real data file.

#include <gtest/gtest.h>

#include "core/progress.h"
#include "db/database.h"
#include "db/db_error.h"
#include "import/log_split.h"
#include "import/mail_store.h"
#include "log_table_fixture.h"

namespace kel {
namespace {

using testing::u8;

using MailStoreTest = testing::LogTableTest;
using testing::criteria;

// check_Duplicate answers 0 when it finds a matching stored mail and 1 when it finds none. The
// date must match as a point in time rather than as text, so "9:5:07" and "09:05:07" agree, while
// one second later does not. Subject, sender and recipient are compared exactly, letter case
// included, but an empty criterion is skipped: with the date alone, the stored mail still counts
// as a duplicate.
TEST_F(MailStoreTest, DuplicateNeedsSameDateAndEveryGivenCriterion) {
  store(u"1999/03/05 9:5:07", u"Hello", u"a <a@x>", u"b <b@x>");
  struct Case {
    const char* name;
    MailCriteria c;
    int expected;
  } cases[] = {
      {"same", criteria(u"1999/03/05 9:5:07", u"Hello", u"a <a@x>", u"b <b@x>"), 0},
      {"same date written with zeros", criteria(u"1999/03/05 09:05:07", u"Hello", u"a <a@x>", u"b <b@x>"), 0},
      {"subject differs in one character", criteria(u"1999/03/05 9:5:07", u"Hellp", u"a <a@x>", u"b <b@x>"), 1},
      {"subject differs in letter case", criteria(u"1999/03/05 9:5:07", u"hello", u"a <a@x>", u"b <b@x>"), 1},
      {"sender differs", criteria(u"1999/03/05 9:5:07", u"Hello", u"c <c@x>", u"b <b@x>"), 1},
      {"recipient differs", criteria(u"1999/03/05 9:5:07", u"Hello", u"a <a@x>", u"c <c@x>"), 1},
      {"one second later", criteria(u"1999/03/05 9:5:08", u"Hello", u"a <a@x>", u"b <b@x>"), 1},
      {"no criteria but the date", criteria(u"1999/03/05 9:5:07", u"", u"", u""), 0},
      {"only the subject", criteria(u"1999/03/05 9:5:07", u"Hello", u"", u""), 0},
      {"no stored mail at that date", criteria(u"2000/01/01 0:0:00", u"", u"", u""), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(check_Duplicate(log_, c.c), c.expected) << c.name;
}

// The mail is stored with nothing but its date. For a dated mail a field without a value can't
// contradict a criterion, so three unrelated texts still give 0.
TEST_F(MailStoreTest, NullStoredFieldsMatchAnything) {
  store(u"2001/01/01 1:1:01", u"", u"", u"");
  EXPECT_EQ(check_Duplicate(log_, criteria(u"2001/01/01 1:1:01", u"anything", u"anyone", u"someone")), 0);
}

TEST_F(MailStoreTest, TheCheckWalksPastDifferentMailsOfTheSameSecond) {
  store(u"2002/02/02 2:2:02", u"first", u"s", u"r");
  store(u"2002/02/02 2:2:02", u"second", u"s", u"r");
  store(u"2002/02/02 2:2:03", u"third", u"s", u"r");
  // The first mail of that second differs in its subject, so a check that stopped there would
  // answer 1. The match is the second mail.
  EXPECT_EQ(check_Duplicate(log_, criteria(u"2002/02/02 2:2:02", u"second", u"s", u"r")), 0);
  // "third" is stored, but one second later, so the walk must not run on past the mails of the
  // date asked for.
  EXPECT_EQ(check_Duplicate(log_, criteria(u"2002/02/02 2:2:02", u"third", u"s", u"r")), 1);
}

// Without a date the comparison is stricter than for dated mails: an empty criterion no longer
// matches everything.
TEST_F(MailStoreTest, MailsWithoutDateAreComparedWithStoredMailsWithoutDate) {
  store(u"", u"undated", u"s", u"r");
  store(u"2003/03/03 3:3:03", u"dated", u"s", u"r");
  EXPECT_EQ(check_Duplicate(log_, criteria(u"", u"undated", u"s", u"r")), 0);
  EXPECT_EQ(check_Duplicate(log_, criteria(u"", u"dated", u"s", u"r")), 1);
  EXPECT_EQ(check_Duplicate(log_, criteria(u"", u"other", u"s", u"r")), 1);
  // The stored sender is "s" and the criterion is empty. For a dated mail this would be a
  // duplicate, here it is not.
  EXPECT_EQ(check_Duplicate(log_, criteria(u"", u"undated", u"", u"r")), 1);
  // Among undated mails a null field matches only an empty criterion.
  store(u"", u"", u"", u"");
  EXPECT_EQ(check_Duplicate(log_, criteria(u"", u"", u"", u"")), 0);
  // The mail without any values doesn't match "x", the opposite of the dated case in
  // NullStoredFieldsMatchAnything.
  EXPECT_EQ(check_Duplicate(log_, criteria(u"", u"x", u"", u"")), 1);
}

TEST_F(MailStoreTest, ADateTextTheEngineRefusesIsError3077) {
  try {
    check_Duplicate(log_, criteria(u"not a date", u"", u"", u""));
    // The only expectation about the number sits in the handler, so without this line a call that
    // returns normally would pass.
    FAIL() << "no error";
  } catch (const db::DbError& e) {
    EXPECT_EQ(e.number(), 3077);
  }
}

TEST_F(MailStoreTest, RowsNamingTheSameFieldAreJoinedAndTextIsCutToTheFieldSize) {
  RuleTable rules{};
  FieldValues values{};
  rules[0].name = u"内容", values[0] = u"part one, ";
  // The field takes 255 bytes and each of these characters needs two: 127 of them make 254, and a
  // 128th would need 256.
  rules[1].name = u"件名", values[1] = std::u16string(200, u'あ');  // 400 bytes in Shift JIS
  rules[2].name = u"内容", values[2] = u"part two";
  rules[3].name = u"宛先", values[3] = std::u16string(254, u'a') + u"漢";  // 256 bytes: 漢 does not fit
  rules[4].name = u"ＣＣ", values[4] = u"";                                // empty: not set
  ASSERT_EQ(add_LogRecord(log_, rules, 7, values), 1);
  log_.move_first();
  // The values of rows 0 and 2 are joined in row order with nothing put between them; the blank
  // after the comma comes from the first value.
  EXPECT_EQ(u8(log_.text(u"内容")), "part one, part two");
  EXPECT_EQ(log_.text(u"件名"), std::u16string(127, u'あ'));  // 254 of 255 bytes
  EXPECT_EQ(log_.text(u"宛先"), std::u16string(254, u'a'));
  EXPECT_TRUE(log_.value(u"ＣＣ").is_null());
  EXPECT_EQ(log_.value(u"formatno").integer(), 7);
  EXPECT_FALSE(log_.value(u"Flg").boolean());
}

TEST_F(MailStoreTest, StopFlagAbandonsTheRecord) {
  RuleTable rules{};
  FieldValues values{};
  rules[0].name = u"件名", values[0] = u"x";
  // The flag is raised before the call, so the record is given up with the result 0, and no
  // started record may stay open in the record set.
  stopFlag = 1;
  EXPECT_EQ(add_LogRecord(log_, rules, 1, values), 0);
  EXPECT_EQ(log_.record_count(), 0);
  EXPECT_EQ(log_.edit_mode(), db::EditMode::None);
}

TEST_F(MailStoreTest, ARefusedValueThrowsAndLeavesNoPendingRecord) {
  RuleTable rules{};
  FieldValues values{};
  rules[0].name = u"日時", values[0] = u"1999/03/05 9:5:07";
  // The joined text is "1999/03/05 9:5:07garbage". The started record has to be dropped before the
  // exception leaves add_LogRecord, which the edit mode below shows.
  rules[1].name = u"日時", values[1] = u"garbage";  // joined to the first: no date any more
  EXPECT_THROW(add_LogRecord(log_, rules, 1, values), db::DbError);
  EXPECT_EQ(log_.edit_mode(), db::EditMode::None);
  EXPECT_EQ(log_.record_count(), 0);
}

// The limit counts Shift JIS bytes, not UTF-16 units. In "aあ" the first character takes one byte
// and the second two, so a limit of 2 leaves "a" and 3 keeps both.
TEST_F(MailStoreTest, CutToByteLengthKeepsWholeCharacters) {
  EXPECT_EQ(cut_ToByteLength(u"abc", 2), u"ab");
  EXPECT_EQ(cut_ToByteLength(u"aあ", 2), u"a");
  EXPECT_EQ(cut_ToByteLength(u"aあ", 3), u"aあ");
  EXPECT_EQ(cut_ToByteLength(u"ｱｲｳ", 2), u"ｱｲ");  // half-width katakana are one byte
  EXPECT_EQ(cut_ToByteLength(u"", 0), u"");
}

// ---- split_LogText: the failure report and the answers.

RuleTable subject_and_date_rules() {
  // Each row holds the target field, the text that starts the value and the mark for its end. The
  // remaining rows stay empty, and tests add their own from row 3 on.
  RuleTable rules{};
  rules[0] = {u"件名", u"Subject: ", u"NeXtItEm"};
  rules[1] = {u"日時", u"Date: ", u"NeXtItEm"};
  rules[2] = {u"内容", u"\r\n\r\n", u"EOF"};
  return rules;
}

// split_LogText answers 1 for a stored mail, 0 for a duplicate and -1 for a failure. A duplicate
// raises no question.
TEST_F(MailStoreTest, SplitStoresThenFindsTheDuplicate) {
  testing::ScriptedUi ui;
  const std::u16string mail = u"Subject: It's\r\nDate: Fri, 05 Mar 1999 09:05:07 +0900\r\n\r\nbody\r\n";
  EXPECT_EQ(split_LogText(log_, subject_and_date_rules(), mail, 0, 3, ui), 1);
  EXPECT_EQ(split_LogText(log_, subject_and_date_rules(), mail, 1, 3, ui), 0);
  EXPECT_TRUE(ui.questions.empty());
  log_.move_first();
  // The apostrophe is stored doubled. The second pass above still finds the mail, so the check has
  // to compare the subject in that same form.
  EXPECT_EQ(u8(log_.text(u"件名")), "It''s");
  EXPECT_EQ(u8(log_.text(u"日時")), "1999/03/05 9:05:07");
  EXPECT_EQ(u8(log_.text(u"内容")), "body");
}

// Texts longer than their fields are stored cut; the check compares them cut the same way, so
// the same mail read again is a duplicate (a subject of 300 characters, a sender and recipient
// of 200 double-byte characters, 400 bytes).
TEST_F(MailStoreTest, LongFieldsAreComparedCutAsTheyAreStored) {
  testing::ScriptedUi ui;
  RuleTable rules = subject_and_date_rules();
  rules[3] = {u"差出人", u"From: ", u"NeXtItEm"};
  rules[4] = {u"宛先", u"To: ", u"NeXtItEm"};
  const std::u16string mail = u"Subject: " + std::u16string(300, u'x') + u"\r\nFrom: " + std::u16string(200, u'差') +
                              u"\r\nTo: " + std::u16string(200, u'宛') +
                              u"\r\nDate: Fri, 05 Mar 1999 09:05:07 +0900\r\n\r\nbody\r\n";
  EXPECT_EQ(split_LogText(log_, rules, mail, 0, 3, ui), 1);
  EXPECT_EQ(split_LogText(log_, rules, mail, 1, 3, ui), 0);
  // A mail that differs only beyond the stored length is the same mail as far as the file knows.
  const std::u16string longer = u"Subject: " + std::u16string(300, u'x') + u"y" + mail.substr(9 + 300);
  // The 9 in the substr above is the length of "Subject: ", so the added "y" becomes character 301
  // of the subject, well past the 255 that are kept.
  EXPECT_EQ(split_LogText(log_, rules, longer, 2, 3, ui), 0);
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_EQ(log_.record_count(), 1);
  log_.move_first();
  EXPECT_EQ(log_.text(u"件名"), std::u16string(255, u'x'));
  EXPECT_EQ(log_.text(u"差出人"), std::u16string(127, u'差'));
}

TEST_F(MailStoreTest, FailureReportTextAndYesGoesOnButCountsAsFailure) {
  testing::ScriptedUi ui;
  RuleTable rules = subject_and_date_rules();
  rules[3] = {u"宛先", u"To: ", u" "};  // the blank inside "To: " ends the cut before its start
  const std::u16string mail = u"Subject: s\r\nTo: x y\r\n\r\nbody";
  // The index 41 counts from zero; the report shows it as 42.
  EXPECT_EQ(split_LogText(log_, rules, mail, 41, 1, ui), -1);
  ASSERT_EQ(ui.questions.size(), 1u);
  const std::u16string expected =
      u"－－－－－－－－－－－－－－－－－－－－－－－－\r"
      u"　エラーが発生しました。確認してください｡\r"
      u"　データの変更は、フォーマットの作成で可能です。\r"
      u"－－－－－－－－－－－－－－－－－－－－－－－－\r"
      u"エラー　：　1\r"
      u"　　　　　　切り出す範囲の終わりが始まりより前にあります。\r"
      u"ﾃﾞｰﾀ番号：　42\r"
      u"項目名　：　宛先\r"
      u"内　　容：\r"
      u"\r"
      u"－－－－－－－－－－－－－－－－－－－－－－－－\r"
      u"\r"
      u"処理を続行しますか？";
  EXPECT_EQ(u8(ui.questions[0]), u8(expected));
  // The flag stays down after this answer, so the record can still be stored;
  // AnswerNoSetsStopFlagAndNothingIsStored shows the other branch.
  EXPECT_EQ(stopFlag.load(), 0);
  EXPECT_EQ(log_.record_count(), 1);  // stored in the end, still a failure
}

TEST_F(MailStoreTest, AnswerNoSetsStopFlagAndNothingIsStored) {
  testing::ScriptedUi ui;
  ui.answers = {Answer::No};
  RuleTable rules = subject_and_date_rules();
  rules[3] = {u"宛先", u"To: ", u" "};
  EXPECT_EQ(split_LogText(log_, rules, u"Subject: s\r\nTo: x y\r\n\r\nbody", 0, 1, ui), -1);
  // This is the flag that makes add_LogRecord abandon a record, as StopFlagAbandonsTheRecord
  // shows.
  EXPECT_EQ(stopFlag.load(), 1);
  EXPECT_EQ(log_.record_count(), 0);
}

TEST_F(MailStoreTest, StoreFailureNamesTheEmptyRowTen) {
  testing::ScriptedUi ui;
  RuleTable rules = subject_and_date_rules();
  // Both date rows name the same field, so their values are joined: the converted date followed by
  // "junk" is no date, and the failure comes only when the record is stored.
  rules[4] = {u"日時", u"X-Date: ", u"NeXtItEm"};  // a second date row keeps its raw text
  const std::u16string mail = u"Subject: s\r\nDate: 5 Mar 1999 10:00\r\nX-Date: junk\r\n\r\nbody";
  EXPECT_EQ(split_LogText(log_, rules, mail, 0, 1, ui), -1);
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_NE(ui.questions[0].find(u"エラー　：　3421\r"), std::u16string::npos) << u8(ui.questions[0]);
  // The failure belongs to the whole record rather than to one rule row, so both the item name and
  // the contents are blank in the report.
  EXPECT_NE(ui.questions[0].find(u"項目名　：　\r内　　容：\r\r"), std::u16string::npos) << u8(ui.questions[0]);
  EXPECT_EQ(log_.record_count(), 0);
}

TEST_F(MailStoreTest, UnknownTargetFieldIsAStoreFailure) {
  testing::ScriptedUi ui;
  RuleTable rules = subject_and_date_rules();
  // The start text is the one row 0 uses and occurs in the mail, so cutting succeeds; it is the
  // field name that the record set does not know.
  rules[5] = {u"存在しない", u"Subject: ", u"NeXtItEm"};
  EXPECT_EQ(split_LogText(log_, rules, u"Subject: s\r\nDate: 5 Mar 1999 10:00\r\n\r\nb", 0, 1, ui), -1);
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(log_.record_count(), 0);
}

// With date_criterion set, the report names the date field although no field name is given here,
// and puts the value on the heading's line instead of below it.
TEST(FailureReport, DateCriterionNamesTheDateAndItsTextOnOneLine) {
  ImportFailure f;
  f.number = 3077;
  f.description = u"式の構文エラー";
  f.date_criterion = true;
  f.value = u"1999/13/05 9:5:07";
  const std::u16string report = failure_Report(f, 0);
  EXPECT_NE(report.find(u"エラー　：　3077\r　　　　　　式の構文エラー\rﾃﾞｰﾀ番号：　1\r"), std::u16string::npos);
  EXPECT_NE(report.find(u"項目名　：　日時\r内　　容：　1999/13/05 9:5:07\r－"), std::u16string::npos);
  EXPECT_EQ(report.back(), u'？');
}

}  // namespace
}  // namespace kel
