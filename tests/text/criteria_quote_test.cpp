/*
 * Runs quote_Criteria over a table of inputs, expecting the text up to the first CR with each
 * ASCII apostrophe in it doubled.
 */
#include "text/criteria_quote.h"

#include <gtest/gtest.h>

#include "text_notation.h"

namespace kel {
namespace {

using test::show;
using test::T;

TEST(QuoteCriteria, Cases) {
  struct Case {
    const char* name;
    std::u16string input;
    std::u16string expected;
  };
  // The cut and the doubling meet in a'b↵'c': only a'b lies before the CR, so the result is a''b
  // and the later quotes leave no trace.
  const Case cases[] = {
      {"two lines keep only the first", T("件名です↵二行目"), T("件名です")},
      {"quote doubled", u"It's", u"It''s"},
      {"each quote doubled once", u"''", u"''''"},
      {"quotes only in the first line count", T("a'b↵'c'"), u"a''b"},
      {"cut at a lone CR", u"ab\rcd", u"ab"},
      {"a lone LF does not cut", u"ab\ncd", u"ab\ncd"},
      {"text starting with CR", T("↵abc"), u""},
      {"double quote untouched", u"say \"hi\"", u"say \"hi\""},
      {"full-width apostrophe untouched", T("ａ’ｂ"), T("ａ’ｂ")},
      {"empty", u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(quote_Criteria(c.input)), show(c.expected)) << c.name;
  }
}

}  // namespace
}  // namespace kel
