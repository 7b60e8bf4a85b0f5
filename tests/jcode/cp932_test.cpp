#include "jcode/cp932.h"

#include <gtest/gtest.h>

#include <string>

namespace kel::cp932 {
namespace {

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

// Every two-byte value decodes and encodes back to the same bytes, or to the canonical code of a
// duplicated character, which then decodes to the same characters.
TEST(Cp932, EveryTwoByteValueRoundTrips) {
  for (int v = 0; v < 65536; ++v) {
    const std::string in = bytes({v >> 8, v & 0xFF});
    const std::u16string text = decode(in);
    const std::string out = encode(text);
    if (out != in) {
      ASSERT_EQ(decode(out), text) << std::hex << v;
      ASSERT_EQ(text.size(), 1u) << std::hex << v;  // only a duplicated pair may change
      const int lead = static_cast<unsigned char>(out[0]);
      ASSERT_TRUE(lead != 0xED && lead != 0xEE) << std::hex << v;  // NEC-selected rows are never canonical
    }
  }
}

TEST(Cp932, EverySingleByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const std::string in = bytes({b});
    const std::u16string text = decode(in);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(encode(text), in) << b;
    EXPECT_EQ(code_of(text[0]), b);
    EXPECT_EQ(text[0], char_of_byte(static_cast<std::uint8_t>(b)));
  }
}

struct MappingCase {
  const char* name;
  std::uint16_t code;
  char16_t ch;
};

class Cp932Mapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(Cp932Mapping, CodeAndCharacterAgree) {
  const MappingCase& c = GetParam();
  std::u16string out;
  append_code(out, c.code);
  ASSERT_EQ(out, std::u16string(1, c.ch));
  EXPECT_EQ(code_of(c.ch), c.code);
}

INSTANTIATE_TEST_SUITE_P(
    WindowsTable, Cp932Mapping,
    ::testing::Values(MappingCase{"Backslash", 0x5C, u'\\'}, MappingCase{"Tilde", 0x7E, u'~'},
                      MappingCase{"WaveDash", 0x8160, u'\uFF5E'}, MappingCase{"A", 0x889F, u'\u4E9C'},
                      MappingCase{"HalfwidthKa", 0xB6, u'\uFF76'}, MappingCase{"FullwidthAsterisk", 0x8196, u'\uFF0A'},
                      MappingCase{"NecCircledOne", 0x8740, u'\u2460'}, MappingCase{"UserDefined", 0xF040, u'\uE000'},
                      MappingCase{"IbmKanji", 0xFA5C, u'\u7E8A'}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cp932, DuplicatesEncodeToCanonicalCode) {
  // U+2235 (because) is 0x81E6 in JIS X 0208, 0x879A in the NEC row and 0xFA5B in the IBM rows.
  EXPECT_EQ(encode(decode(bytes({0xFA, 0x5B}))), bytes({0x81, 0xE6}));
  EXPECT_EQ(encode(decode(bytes({0x87, 0x9A}))), bytes({0x81, 0xE6}));
  // U+2160 (Roman numeral one) is 0x8754 in the NEC row and 0xFA4A in the IBM rows.
  EXPECT_EQ(encode(decode(bytes({0xFA, 0x4A}))), bytes({0x87, 0x54}));
  // IBM kanji: the NEC-selected copy 0xED40 comes back as the IBM code 0xFA5C.
  EXPECT_EQ(encode(decode(bytes({0xED, 0x40}))), bytes({0xFA, 0x5C}));
}

TEST(Cp932, StrayBytesAndUnassignedPairsSurvive) {
  const std::string in = bytes({0x80, 0xA0, 0xFD, 0xFE, 0xFF, 0x81, 0x20, 0x85, 0x40, 0x82});
  const std::u16string text = decode(in);
  EXPECT_EQ(encode(text), in);
  // 0x81 0x20 is a stray lead followed by a blank; 0x8540 is unassigned; 0x82 at the end is a lead with no trail.
  EXPECT_EQ(text.size(), 9u);
  EXPECT_EQ(code_of(text[7]), 0x8540);
  EXPECT_TRUE(is_double_byte(text[7]));
  EXPECT_EQ(low_byte(text[7]), 0x40);
}

TEST(Cp932, AppendCodeOfAnInvalidPairGivesItsTwoBytes) {
  std::u16string out;
  append_code(out, 0x8820);  // trail 0x20 is not a trail byte
  EXPECT_EQ(encode(out), bytes({0x88, 0x20}));
}

TEST(Cp932, CharacterOutsideTheTableIsAQuestionMark) {
  EXPECT_EQ(code_of(u'\u00E9'), 0x3F);
  EXPECT_EQ(encode(u"\u00E9"), "?");
  EXPECT_EQ(byte_length(u"a\u4E9C\uFF76"), 4u);
}

}  // namespace
}  // namespace kel::cp932
