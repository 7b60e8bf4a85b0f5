/*
 * Checks how the texts of the search boxes become a list of field and term pairs, and how such a
 * list becomes a criteria string. The index of a box decides the field name; the And and Or modes
 * split its text into terms, while Equal keeps it as one. build_EqualCriteria takes the same kind
 * of list that collect_Conditions returns, but the tests feed it lists written by hand.
 */
#include <gtest/gtest.h>

#include "jcode/utf8.h"
#include "search/conditions.h"

namespace kel::search {
namespace {

TEST(CollectConditions, BoxesInIndexOrderSplitAtHalfWidthSpaces) {
  // The boxes are filled out of order to show that the index decides the order. Outer blanks go
  // before the split, so box 1 gives two terms and the blank box 2 none, but the two spaces inside
  // "a  b" leave an empty term between them.
  BoxTexts boxes;
  boxes[1] = u"  会議 予定 ";
  boxes[0] = u"本文";
  boxes[2] = u"   ";
  boxes[4] = u"a  b";
  const Conditions expected = {
      {u"内容", u"本文"}, {u"件名", u"会議"}, {u"件名", u"予定"}, {u"宛先", u"a"}, {u"宛先", u""}, {u"宛先", u"b"},
  };
  EXPECT_EQ(collect_Conditions(boxes, Mode::And), expected);
  EXPECT_EQ(collect_Conditions(boxes, Mode::Or), expected);
}

TEST(CollectConditions, EqualModeTakesTheWholeTrimmedText) {
  BoxTexts boxes;
  boxes[1] = u" Re: test ";
  boxes[2] = u"info";
  const Conditions expected = {{u"件名", u"Re: test"}, {u"差出人", u"info"}};
  EXPECT_EQ(collect_Conditions(boxes, Mode::Equal), expected);
}

// The space an input method types between two words is the full-width one.
TEST(CollectConditions, FullWidthSpacesTrimAndSplitAsHalfWidthOnes) {
  const struct {
    std::u16string text;
    Mode mode;
    std::vector<std::u16string> terms;
  } cases[] = {
      {u"会議\u3000予定", Mode::And, {u"会議", u"予定"}},
      {u"会議\u3000予定", Mode::Or, {u"会議", u"予定"}},
      {u"\u3000会議\u3000予定\u3000", Mode::And, {u"会議", u"予定"}},
      {u"会議\u3000 予定", Mode::And, {u"会議", u"", u"予定"}},  // two spaces in a row: an empty piece
      {u" \u3000会議 \u3000", Mode::Equal, {u"会議"}},
      {u"会議\u3000予定", Mode::Equal, {u"会議\u3000予定"}},  // ＝ takes the whole trimmed text
      {u"\u3000\u3000", Mode::And, {}},
  };
  for (const auto& c : cases) {
    BoxTexts boxes;
    boxes[1] = c.text;
    Conditions expected;
    // The text is put in box 1, so each term is expected under 件名.
    for (const std::u16string& term : c.terms) expected.push_back({u"件名", term});
    EXPECT_EQ(collect_Conditions(boxes, c.mode), expected) << utf8::from_utf16(c.text);
  }
  EXPECT_TRUE(collect_Conditions(BoxTexts{}, Mode::And).empty());
}

// A quote inside a value is doubled so that it does not end the literal, and 日時 takes # marks
// instead of quotes. A value is cut at its first carriage return. An empty term gives neither a
// clause nor an AND.
TEST(EqualCriteria, BuiltFromTermsWithQuotesAndDates) {
  const struct {
    Conditions conditions;
    std::u16string criteria;
  } cases[] = {
      {{{u"件名", u"Re: test"}, {u"差出人", u"info"}}, u"[件名] = 'Re: test' AND [差出人] = 'info'"},
      {{{u"件名", u"it's"}}, u"[件名] = 'it''s'"},
      {{{u"日時", u"1999/05/10"}}, u"[日時] = #1999/05/10#"},
      {{{u"件名", u"first\rsecond"}}, u"[件名] = 'first'"},
      {{{u"件名", u""}, {u"宛先", u"x"}}, u"[宛先] = 'x'"},
      {{}, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(build_EqualCriteria(c.conditions), c.criteria) << utf8::from_utf16(c.criteria);
}

TEST(EqualCriteria, ErrorMessage) {
  EXPECT_EQ(criteria_ErrorMessage(u"[日時] = #abc#"),
            u"[日時] = #abc#\r検索条件に誤りがあります。\r確認してください。");
}

}  // namespace
}  // namespace kel::search
