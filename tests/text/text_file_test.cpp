#include "text/text_file.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

TEST(TextFile, Utf8IsTakenOnlyWhenValid) {
  struct Case {
    std::string bytes;
    bool utf8;
  } const cases[] = {
      {"", true},
      {"plain ascii\r\n", true},
      {"\xe3\x81\x82\xf0\x9f\x98\x80", true},  // あ and an emoji
      {"\x82\xa0", false},                     // あ in Shift JIS
      {"\xc0\x80", false},                     // overlong
      {"\xed\xa0\x80", false},                 // a surrogate
      {"\xf4\x90\x80\x80", false},             // above U+10FFFF
      {"\xe3\x81", false},                     // cut short
      {"\x88\x9f\x8a\xbf", false},             // 亜漢 in Shift JIS
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.utf8) << c.bytes;
}

TEST(TextFile, ShiftJisBytesComeBackUnchanged) {
  // ① (NEC special), ～ (CP932 wave dash), a half-width katakana, an unassigned pair, a stray byte.
  const std::string bytes = "\x87\x40\x81\x60\xb1\x85\x40\xff\r\nend\r\n";
  TextFileCode code{};
  const std::u16string text = decode_TextFile(bytes, &code);
  EXPECT_EQ(code, TextFileCode::ShiftJisCrLf);
  EXPECT_EQ(encode_TextFile(text, TextFileCode::ShiftJisCrLf), bytes);
}

TEST(TextFile, LineEndsFollowTheChosenCode) {
  const std::u16string text = u"a\r\nb\nc\rd";
  EXPECT_EQ(encode_TextFile(text, TextFileCode::Utf8Lf), "a\nb\nc\nd");
  EXPECT_EQ(encode_TextFile(text, TextFileCode::ShiftJisCrLf), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(to_crlf(text), u"a\r\nb\r\nc\r\nd");
  EXPECT_EQ(to_crlf(u"\r\n\r\n"), u"\r\n\r\n");
}

TEST(TextFile, Utf8RoundTripKeepsEmojiAndDropsTheByteOrderMark) {
  const std::u16string text = u"絵文字 \U0001F600 ①\n";
  TextFileCode code{};
  EXPECT_EQ(decode_TextFile(encode_TextFile(text, TextFileCode::Utf8Lf), &code), text);
  EXPECT_EQ(code, TextFileCode::Utf8Lf);
  EXPECT_EQ(decode_TextFile("\xef\xbb\xbfx"), u"x");
}

TEST(TextFile, ShiftJisFitIsTold) {
  EXPECT_TRUE(fits_ShiftJis(u"あ①～?ｱ abc"));
  EXPECT_FALSE(fits_ShiftJis(u"\U0001F600"));
  EXPECT_FALSE(fits_ShiftJis(u"é"));
}

}  // namespace
}  // namespace kel
