// The date change: classifying the answer, the new date of one record, and runs over data files
// (impossible dates refused and counted, progress, the questions).

#include "records/date_change.h"

#include "db/date_time.h"
#include "records_fixture.h"

namespace kel::records {
namespace {

using testing::column;
using testing::OpenFile;
using testing::ScriptedUi;

// The number of parts between slashes decides what is replaced, and one trailing slash is dropped
// first: "1999/03/" is year and month, with the text "1999/03". A lone "/" is still an answer, a
// year with empty text; only the empty string gives no answer at all.
TEST(DateAnswerTest, SlashesChooseThePart) {
  struct Case {
    std::u16string answer;
    DatePart part;
    std::u16string text;
  };
  const Case cases[] = {
      {u"1999", DatePart::Year, u"1999"},
      {u"2000/", DatePart::Year, u"2000"},
      {u"1999/03", DatePart::YearMonth, u"1999/03"},
      {u"1999/03/", DatePart::YearMonth, u"1999/03"},
      {u"1999/03/01", DatePart::Whole, u"1999/03/01"},
      {u"1999/03/01 8:00", DatePart::Whole, u"1999/03/01 8:00"},
      {u"/", DatePart::Year, u""},
  };
  for (const Case& c : cases) {
    const auto answer = classify_DateAnswer(c.answer);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->part, c.part);
    EXPECT_EQ(answer->text, c.text);
  }
  EXPECT_FALSE(classify_DateAnswer(u"").has_value());
}

// Exactly two digits in the first part are widened to four: 00 to 29 become 2000 to 2029, and 30
// to 99 become 1930 to 1999, so 29 and 30 test the border. Later parts stay as typed, without
// padding: "05/3" becomes "2005/3". In "3/99" the first part is the single digit 3, so nothing is
// widened.
TEST(DateAnswerTest, ATwoDigitYearIsReadAsTheLegacyEngineReadIt) {
  struct Case {
    std::u16string answer;
    DatePart part;
    std::u16string text;
  };
  const Case cases[] = {
      {u"00", DatePart::Year, u"2000"},
      {u"29", DatePart::Year, u"2029"},
      {u"30", DatePart::Year, u"1930"},
      {u"99", DatePart::Year, u"1999"},
      {u"99/", DatePart::Year, u"1999"},
      {u"05/3", DatePart::YearMonth, u"2005/3"},
      {u"99/03/01 8:00", DatePart::Whole, u"1999/03/01 8:00"},
      // Not a two-digit year: left as typed.
      {u"9", DatePart::Year, u"9"},
      {u"199", DatePart::Year, u"199"},
      {u"1999", DatePart::Year, u"1999"},
      {u"9a", DatePart::Year, u"9a"},
      {u"3/99", DatePart::YearMonth, u"3/99"},
  };
  for (const Case& c : cases) {
    const auto answer = classify_DateAnswer(c.answer);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->part, c.part) << testing::u8(c.answer);
    EXPECT_EQ(answer->text, c.text) << testing::u8(c.answer);
  }
}

// A Japanese input method in its full-width mode types the digits, the slashes, the colon and
// the space of the answer in full width: they are read as the half-width ones.
TEST(DateAnswerTest, AnAnswerTypedInFullWidthIsReadAsHalfWidth) {
  // The width has to be folded before the other rules apply: the full-width 99 still becomes 1999,
  // and the full-width slashes still split the answer and drop at its end.
  const struct {
    std::u16string answer;
    DatePart part;
    std::u16string text;
  } cases[] = {
      {u"２００５", DatePart::Year, u"2005"},
      {u"９９", DatePart::Year, u"1999"},
      {u"０５／３／", DatePart::YearMonth, u"2005/3"},
      {u"２０２３／１２／０１　８：０５", DatePart::Whole, u"2023/12/01 8:05"},
  };
  for (const auto& c : cases) {
    const auto answer = classify_DateAnswer(c.answer);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->part, c.part) << testing::u8(c.answer);
    EXPECT_EQ(answer->text, c.text) << testing::u8(c.answer);
  }
  const auto whole = classify_DateAnswer(u"２０２３／１２／０１　８：０５");
  ASSERT_TRUE(whole.has_value());
  // Goes one step further than the classification: the folded text must also parse as a date, as a
  // run requires. The stored date has no influence here, because a whole answer replaces all of
  // it.
  EXPECT_TRUE(db::parse_date_text(*new_DateText(*whole, u"2001/02/03 04:05:06")).has_value());
}

// A year replaces the stored text up to its first slash, a year and month up to the second, and a
// whole date replaces everything, so "1999/03/01" also drops the stored time 10:20:30. If the
// stored text lacks the slash needed, there is no new date: "1998/07" has one slash, but a year
// and month needs two.
TEST(DateAnswerTest, NewDateTextKeepsThePartAfterTheReplacedOne) {
  struct Case {
    std::u16string answer, stored;
    std::optional<std::u16string> expected;
  };
  const Case cases[] = {
      {u"1999", u"1998/07/15 10:20:30", u"1999/07/15 10:20:30"},
      {u"1999/03", u"1998/07/15 10:20:30", u"1999/03/15 10:20:30"},
      {u"1999/03/", u"1998/07/15 10:20:30", u"1999/03/15 10:20:30"},
      {u"1999/03/01", u"1998/07/15 10:20:30", u"1999/03/01"},
      {u"1999", u"1998/07/15", u"1999/07/15"},
      {u"1999", u"no date", std::nullopt},
      {u"1999/03", u"1998/07", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(new_DateText(*classify_DateAnswer(c.answer), c.stored), c.expected);
}

// Each test starts with three mails dated 1998/07/15 10:20:30, 2000/02/29 8:00:00 and 1999/12/31.
// The leap day and the 31st are the dates that a new year or month can make impossible.
class DateChangeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    file = testing::make_data_file(folder.path(), "a.mdb");
    testing::add_test_mails(file, testing::three_mails());
  }
  testing::TempFolder folder;
  testing::fs::path file;
};

TEST_F(DateChangeRun, AskingShowsTheCountAndThePrompt) {
  ScriptedUi ui;
  // With no records there is nothing to ask, so the function returns before any question is shown.
  EXPECT_FALSE(ask_DateChange(ui, 0).has_value());
  EXPECT_TRUE(ui.questions.empty());
  // One answer is scripted, so it serves the first call only; the second call meets an unscripted
  // question, which counts as yes.
  ui.answers = {Answer::No};
  EXPECT_FALSE(ask_DateChange(ui, 3).has_value());
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0], u"3件　日付を変更してもよろしいですか？");
  // Yes, then the input box; the scripted person cancels it.
  EXPECT_FALSE(ask_DateChange(ui, 3).has_value());
}

// A record changes only if its new text is a real date; otherwise the old text stays exactly as it
// was. So "2001/06" turns 1999/12/31 into 2001/06/31, which is refused, while the other two
// change. In each case changed and unchanged add up to the three records.
TEST_F(DateChangeRun, ImpossibleDatesAreRefusedAndCounted) {
  struct Case {
    std::u16string answer;
    std::vector<std::u16string> dates;
    std::int64_t changed, unchanged;
  };
  const Case cases[] = {
      // 29 February 1999 does not exist: that record keeps its date.
      {u"1999", {u"1999/07/15 10:20:30", u"2000/02/29 8:00:00", u"1999/12/31"}, 2, 1},
      {u"2004/", {u"2004/07/15 10:20:30", u"2004/02/29 8:00:00", u"2004/12/31"}, 3, 0},
      {u"2001/06", {u"2001/06/15 10:20:30", u"2001/06/29 8:00:00", u"1999/12/31"}, 2, 1},
      {u"2002/01/02", {u"2002/01/02", u"2002/01/02", u"2002/01/02"}, 3, 0},
      {u"abc", {u"1998/07/15 10:20:30", u"2000/02/29 8:00:00", u"1999/12/31"}, 0, 3},
      {u"1999/13/01", {u"1998/07/15 10:20:30", u"2000/02/29 8:00:00", u"1999/12/31"}, 0, 3},
      // A two-digit year.
      {u"99", {u"1999/07/15 10:20:30", u"2000/02/29 8:00:00", u"1999/12/31"}, 2, 1},
      {u"04/06", {u"2004/06/15 10:20:30", u"2004/06/29 8:00:00", u"1999/12/31"}, 2, 1},
  };
  for (const Case& c : cases) {
    // Makes the file anew under the same name, so file still points to it and no case sees the
    // dates written by the one before.
    testing::make_data_file(folder.path(), "a.mdb");
    testing::add_test_mails(file, testing::three_mails());
    DateChangeResult result;
    {
      OpenFile open(file);
      result = run_DateChange(open.database, open.base, *classify_DateAnswer(c.answer), nullptr);
      open.database.close();
    }
    EXPECT_EQ(result.changed, c.changed) << testing::u8(c.answer);
    EXPECT_EQ(result.unchanged, c.unchanged) << testing::u8(c.answer);
    EXPECT_EQ(testing::column(file, u"日時"), c.dates) << testing::u8(c.answer);
  }
  EXPECT_EQ(dates_unchanged_message(1), u"1 件のデータは日付にならないため変更されませんでした。");
}

TEST_F(DateChangeRun, OnlyTheRecordsOfTheFilterChangeWithProgress) {
  OpenFile open(file);
  // The run works on the records that base lets through, so the filter must be set before it
  // starts. 2004 is a leap year, so the 29 February of the one matching record stays valid.
  open.base.set_filter(u"[件名] = '見積'");
  testing::RecordingView view;
  ProgressBar progress(view);
  const DateChangeResult result = run_DateChange(open.database, open.base, *classify_DateAnswer(u"2004"), &progress);
  open.database.close();
  EXPECT_EQ(result.changed, 1);
  EXPECT_EQ(column(file, u"日時"),
            (std::vector<std::u16string>{u"1998/07/15 10:20:30", u"2004/02/29 8:00:00", u"1999/12/31"}));
  ASSERT_FALSE(view.calls.empty());
  EXPECT_EQ(view.calls.front().kind, 'S');
  // The file holds three records but the filter lets one through, and the bar starts with 1.
  EXPECT_EQ(view.calls.front().number, 1);
  EXPECT_EQ(view.values().back(), 0);  // the end resets the bar
}

TEST_F(DateChangeRun, AnUndatedRecordKeepsItsEmptyDate) {
  // The undated mail is added last, so its date is the last one in the column. It counts as
  // unchanged, beside the three dated mails that do change.
  testing::add_test_mails(file, {{u"", u"日付なし", u"x", u"y", u"", u""}});
  OpenFile open(file);
  const DateChangeResult result = run_DateChange(open.database, open.base, *classify_DateAnswer(u"2004"), nullptr);
  open.database.close();
  EXPECT_EQ(result.changed, 3);
  EXPECT_EQ(result.unchanged, 1);
  EXPECT_EQ(column(file, u"日時").back(), u"");
}

}  // namespace
}  // namespace kel::records
