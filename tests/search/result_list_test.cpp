/*
 * Checks the text that run_ResultList writes for the records of a view. Each test adds mails,
 * adjusts the rows of config_ and compares the complete list, separators and line ends included.
 * config_ decides which fields appear and in what order, while the sort and filter of base_ decide
 * the records. Questions, the progress panel and STOP are observed through ui_, view_ and
 * stopFlag.
 */
#include "search/result_list.h"

#include "jcode/utf8.h"
#include "search_fixture.h"

namespace kel::search::test {
namespace {

// Stands before each record and once more after the last, where no line end follows.
const std::u16string kSeparator(65, u'-');

class ResultListTest : public SearchTest {
 protected:
  // The defaults are set again for each test, so changes to config_ do not carry over.
  void SetUp() override {
    SearchTest::SetUp();
    set_DisplayDefaults(config_);
  }
  // An empty result means that no list was made: the view had no records or the question was
  // answered No.
  std::optional<std::u16string> list() { return run_ResultList(ui_, bar_, base_, config_); }
  DisplayConfig config_;
};

// The default layout leaves out 宛先, so "to" is missing from the expected text. An empty ＣＣ still
// gets its label.
TEST_F(ResultListTest, DefaultLayoutOfTwoRecords) {
  add({{u"yamada", u"1999/05/10 9:05:03", u"to", u"", u"会議", u"本文1\r\n二行目"},
       {u"sato", u"2001/01/02", u"", u"cc", u"予定", u"本文2"}});
  const std::optional<std::u16string> text = list();
  ASSERT_TRUE(text);
  const std::u16string expected = kSeparator + u"\r\n" + u"件　名：会議\r\n差出人：yamada\r\nＣ　Ｃ：\r\n" +
                                  u"日　時：1999/05/10 9:05:03\r\n内　容：\r\n本文1\r\n二行目\r\n" + kSeparator +
                                  u"\r\n" + u"件　名：予定\r\n差出人：sato\r\nＣ　Ｃ：cc\r\n" +
                                  u"日　時：2001/01/02\r\n内　容：\r\n本文2\r\n" + kSeparator;
  EXPECT_EQ(*text, expected);
  EXPECT_EQ(view_.shown, std::vector<std::int32_t>{2});
  EXPECT_EQ(view_.hidden, 1);
  EXPECT_TRUE(ui_.questions.empty());
}

TEST_F(ResultListTest, ListsTheViewInItsSortAndFilter) {
  add({{u"b", u"", u"", u"", u"one", u""}, {u"a", u"", u"", u"", u"two", u""}, {u"c", u"", u"", u"", u"three", u""}});
  // All rows are switched off first, so that the expected text holds nothing but the one value.
  for (FieldRow& r : config_.fieldRows) r.showLabel = r.showValue = 0;
  config_.fieldRows[2].showValue = 1;  // 差出人 only
  base_.set_sort(u"[差出人] Desc");
  EXPECT_EQ(*list(), kSeparator + u"\r\nc\r\n" + kSeparator + u"\r\nb\r\n" + kSeparator + u"\r\na\r\n" + kSeparator);
  base_.set_filter(u"[件名] = 'two'");
  EXPECT_EQ(*list(), kSeparator + u"\r\na\r\n" + kSeparator);
  base_.set_filter(u"[件名] = 'none'");
  // No records give no result at all, not a lone separator.
  EXPECT_FALSE(list());
  EXPECT_TRUE(view_.shown.size() == 2);  // the empty view shows no panel
}

TEST_F(ResultListTest, RowRulesOfTheLayout) {
  add({{u"s", u"", u"", u"", u"subj", u"body"}});
  // Each entry is row, label flag, value flag, order. Flags are cleared on every call but orders
  // are not, so a row keeps its earlier order until it is listed again. The result is dereferenced
  // unchecked, which relies on the one record added above.
  auto only = [&](std::initializer_list<std::tuple<int, int, int, int>> rows) {
    for (int r = 0; r < 7; ++r) config_.fieldRows[r].showLabel = config_.fieldRows[r].showValue = 0;
    for (auto [row, label, value, order] : rows) {
      config_.fieldRows[row].showLabel = static_cast<std::int16_t>(label);
      config_.fieldRows[row].showValue = static_cast<std::int16_t>(value);
      config_.fieldRows[row].order = static_cast<std::int16_t>(order);
    }
    return *list();
  };
  const std::u16string head = kSeparator + u"\r\n";
  // Label without value: the label alone on its line.
  EXPECT_EQ(only({{1, 1, 0, 2}}), head + u"件　名：\r\n" + kSeparator);
  // Order -1: not written even with both flags on.
  EXPECT_EQ(only({{1, 1, 1, -1}}), head + kSeparator);
  // Every flag off: the separator line only.
  EXPECT_EQ(only({}), head + kSeparator);
  // 件名 and 差出人 both at order 2, ＣＣ at 0: ＣＣ, then 差出人, then 件名 (the exchange sort).
  EXPECT_EQ(only({{1, 1, 1, 2}, {2, 1, 1, 2}, {3, 1, 1, 0}}),
            head + u"Ｃ　Ｃ：\r\n差出人：s\r\n件　名：subj\r\n" + kSeparator);
  // A row without a field name is never written.
  config_.fieldRows[6] = {u"", u"label", 1, 1, 1};
  EXPECT_EQ(only({{6, 1, 1, 1}}), head + kSeparator);
}

// Rows 1 and 2 share order 2 and come out as 2, then 1, so the sort does not keep equal rows in
// place. The second number of each expected pair is the order plus one: 0 gives 1 and 2 gives 3.
// Rows with both flags off drop out.
TEST_F(ResultListTest, ExchangeSortOfRows) {
  for (int r = 0; r < 7; ++r) config_.fieldRows[r] = {u"ID", u"", 1, 1, 0};
  config_.fieldRows[1].order = 2;
  config_.fieldRows[2].order = 2;
  config_.fieldRows[3].order = 0;
  config_.fieldRows[6].showLabel = config_.fieldRows[6].showValue = 0;
  for (int r : {0, 4, 5}) config_.fieldRows[r].showLabel = config_.fieldRows[r].showValue = 0;
  const std::vector<ListRow> expected = {{3, 1}, {2, 3}, {1, 3}};
  EXPECT_EQ(choose_ListRows(config_), expected);
}

// The limit is tested from both sides: 101 records ask first, 100 do not. After No there is
// neither a list nor a panel.
TEST_F(ResultListTest, QuestionAboveOneHundredRecords) {
  std::vector<Mail> mails(101);
  add(mails);
  ui_.answers = {Answer::No};
  EXPECT_FALSE(list());
  ASSERT_EQ(ui_.questions.size(), 1u);
  EXPECT_EQ(ui_.questions[0], u"検索結果が 101 あります。表示しますか。");
  EXPECT_TRUE(view_.shown.empty());
  ui_.answers = {Answer::Yes};
  EXPECT_TRUE(list());
  base_.set_filter(u"[ID] = 101");
  base_.set_filter(u"");
  {
    // The record is deleted through a set of its own, and the list made from base_ has to notice
    // that it is gone.
    db::RecordSet last = data_.open_record_set(u"ログ");
    last.move_last();
    last.delete_current();
  }
  ASSERT_TRUE(list());  // 100 records: no question
  EXPECT_EQ(ui_.questions.size(), 2u);
}

TEST_F(ResultListTest, StopKeepsThePartialListClosedBySeparator) {
  std::vector<Mail> mails(10);
  for (std::size_t i = 0; i < mails.size(); ++i) mails[i].subject = u"s" + utf8::to_utf16(std::to_string(i));
  add(mails);
  for (int r = 0; r < 7; ++r) config_.fieldRows[r].showLabel = config_.fieldRows[r].showValue = 0;
  config_.fieldRows[1].showValue = 1;
  view_.stop_at_event = 3;  // the panel start, then records 1, 2 and 3 (STOP during the third)
  // The record during which STOP arrives is still written in full, so s2 is there and s3 is not.
  EXPECT_EQ(*list(), kSeparator + u"\r\ns0\r\n" + kSeparator + u"\r\ns1\r\n" + kSeparator + u"\r\ns2\r\n" + kSeparator);
  // The flag is back at 0 afterwards, so this STOP does not reach a later run.
  EXPECT_EQ(stopFlag.load(), 0);
}

}  // namespace
}  // namespace kel::search::test
