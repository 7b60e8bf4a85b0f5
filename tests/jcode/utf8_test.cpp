/*
 * Checks the UTF-8 conversions in both directions: a table of valid and malformed byte sequences
 * goes through to_utf16, and BMP characters go through from_utf16 and back.
 */
#include "jcode/utf8.h"

#include <gtest/gtest.h>

namespace kel::utf8 {
namespace {

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

class Utf8Decoding : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decoding, DecodesToUtf16) { EXPECT_EQ(to_utf16(GetParam().utf8), GetParam().utf16); }

// GoogleTest builds the test names from the name field, so each must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decoding,
    ::testing::Values(Utf8Case{"Ascii", "abc", u"abc"}, Utf8Case{"Kanji", "\xE4\xBA\x9C", u"\u4E9C"},
                      Utf8Case{"Supplementary", "\xF0\x9F\x98\x80", u"\U0001F600"},
                      Utf8Case{"LoneContinuation", "a\x80z", u"a\uFFFDz"},
                      Utf8Case{"TruncatedSequence", "\xE4\xBA", u"\uFFFD"},
                      Utf8Case{"BrokenBySecondLead", "\xE4\xE4\xBA\x9C", u"\uFFFD\u4E9C"},
                      Utf8Case{"Overlong", "\xE0\x80\xAF", u"\uFFFD"},
                      Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD"},
                      Utf8Case{"Latin1Byte", "\xE9t\xE9", u"\uFFFDt\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8, EncodesEveryBmpCharacterAndPairsBack) {
  for (char32_t c = 1; c < 0x10000; ++c) {
    // Surrogates cannot come back unchanged, since a lone one is encoded as U+FFFD (0xEF 0xBF
    // 0xBD), as the last check shows.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::u16string s(1, static_cast<char16_t>(c));
    ASSERT_EQ(to_utf16(from_utf16(s)), s) << static_cast<unsigned>(c);
  }
  EXPECT_EQ(from_utf16(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(from_utf16(std::u16string(1, 0xD800)), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace kel::utf8
