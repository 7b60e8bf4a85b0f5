/*
 * Tests remove_LineBreaks and trim_Blanks with one table each, comparing through show so that
 * blanks and line ends can be read in a failure.
 */
#include "text/text_cleanup.h"

#include <gtest/gtest.h>

#include "text_notation.h"

namespace kel {
namespace {

using test::show;
using test::T;

struct CleanupCase {
  const char* name;
  std::u16string input;
  std::u16string expected;
};

TEST(RemoveLineBreaks, Cases) {
  // The pair rows pin down a single pass over the original text: in CR CR LF LF the inner pair is
  // deleted, and the outer CR and LF that then meet must stay as CR LF. Repeating the deletion
  // until nothing changes would break these rows.
  const CleanupCase cases[] = {
      {"pair and tab go", T("a↵⇥b"), T("ab")},
      {"blank of a continuation line stays", T("a↵·b"), T("a·b")},
      {"folded header unfolds", T("Subject:·one↵·two↵⇥three"), T("Subject:·one·twothree")},
      {"lone CR stays", u"a\rb", u"a\rb"},
      {"lone LF stays", u"a\nb", u"a\nb"},
      {"LF CR is not a pair", u"a\n\rb", u"a\n\rb"},
      {"pair met only after a deletion stays (CR CR LF LF)", u"\r\r\n\n", u"\r\n"},
      {"tab between CR and LF: pair met only after a deletion stays", u"\r\t\n", u"\r\n"},
      {"full-width space stays", T("あ↵　い"), T("あ　い")},
      {"trailing CR alone stays", u"ab\r", u"ab\r"},
      {"only breaks and tabs", T("↵⇥↵⇥"), u""},
      {"empty", u"", u""},
  };
  for (const CleanupCase& c : cases) {
    EXPECT_EQ(show(remove_LineBreaks(c.input)), show(c.expected)) << c.name;
  }
}

struct TrimCase {
  const char* name;
  std::u16string input;
  int sides;
  std::u16string expected;
};

// The sides value is a set of bits, so 4 | kTrimStart must act as kTrimStart alone and 0 must trim
// nothing.
TEST(TrimBlanks, Cases) {
  // The control character row passes the length 6 explicitly, since its second character is NUL
  // and would otherwise end the string. Trimming removes three characters in front and the final
  // 0x0B, but stops at DEL.
  const TrimCase cases[] = {
      {"end only keeps the leading full-width space", T("　abc　↵"), kTrimEnd, T("　abc")},
      {"both sides", T("　abc　↵"), kTrimBoth, T("abc")},
      {"start only", T("　abc　↵"), kTrimStart, T("abc　↵")},
      {"no side", T("·abc·"), 0, T("·abc·")},
      {"other bits are ignored", T("·abc·"), 4 | kTrimStart, T("abc·")},
      {"control characters and NUL are blanks",
       std::u16string(u"\x01\x00\x1f"
                      u"a\x7f\x0b",
                      6),
       kTrimBoth, u"a\x7f"},
      {"DEL is not a blank", u"\x7f", kTrimBoth, u"\x7f"},
      {"inner blanks stay", T("a·↵　b"), kTrimBoth, T("a·↵　b")},
      {"half-width katakana is not a blank", T("ｱ·"), kTrimBoth, T("ｱ")},
      {"only blanks", T("·⇥↵　"), kTrimBoth, u""},
      {"only blanks, end only", T("·⇥↵　"), kTrimEnd, u""},
      {"empty", u"", kTrimBoth, u""},
  };
  for (const TrimCase& c : cases) {
    EXPECT_EQ(show(trim_Blanks(c.input, c.sides)), show(c.expected)) << c.name;
  }
}

}  // namespace
}  // namespace kel
