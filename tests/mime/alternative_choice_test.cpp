// When the plain alternative of a mail falls short of its HTML's text.

#include <gtest/gtest.h>

#include <string>

#include "mime/alternative_choice.h"

namespace kel::mime {
namespace {

TEST(AlternativeChoice, CollapsedLengthCountsCharacters) {
  EXPECT_EQ(collapsed_Length(u""), 0u);
  EXPECT_EQ(collapsed_Length(u" \r\n\t\u3000"), 0u);
  // Blanks at both ends are dropped and the mixed run in the middle counts as one: 1 + 1 + 1 = 3.
  EXPECT_EQ(collapsed_Length(u"  a \r\n\r\n b  "), 3u);  // "a b"
  // Six UTF-16 units, five characters.
  EXPECT_EQ(collapsed_Length(u"日本\u00A0語😀"), 5u);     // a surrogate pair is one character
}

TEST(AlternativeChoice, PlainFallsShortAtHalfTheHtmlText) {
  const std::u16string ten(10, u'x');
  // The limit is strict: 10 characters against 20 are enough, against 21 they are not. A run of
  // blanks still counts as one, so the spaced HTML text is 10 + 1 + 10 = 21 long. A short plain
  // text naming HTML falls short whatever its length, as against "Hi", unless the HTML text is
  // empty.
  struct Case {
    const char* what;
    std::u16string plain;
    std::u16string html;
    bool falls_short;
  } cases[] = {
      {"exactly half", ten, std::u16string(20, u'y'), false},
      {"one under half", ten, std::u16string(21, u'y'), true},
      {"blanks do not count", u"  xxxxx   \r\n  xxxx ", std::u16string(20, u'y'), false},  // 10 characters
      {"blanks in the HTML text do not count", ten, u"yyyyyyyyyy      \r\n\r\n     yyyyyyyyyy", true},
      {"longer plain text", std::u16string(30, u'x'), std::u16string(20, u'y'), false},
      {"empty plain text", u" \r\n", u"y", true},
      {"stub naming HTML", u"This is an HTML message. View it in your browser.", u"Hi", true},
      {"stub in Japanese", u"このメールはＨＴＭＬ形式です。HTML 表示に対応したメーラーでご覧ください。", u"お知らせ",
       true},
      {"stub, but the HTML shows nothing", u"This is an HTML message.", u"", false},
      {"empty both", u"", u"", false},
      {"a long text naming HTML is no stub", std::u16string(201, u'x') + u" html", std::u16string(50, u'y'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(plain_FallsShort(c.plain, c.html), c.falls_short) << c.what;
}

}  // namespace
}  // namespace kel::mime
