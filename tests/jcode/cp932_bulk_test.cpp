// decode and encode of long texts (their sixteen-at-a-time paths for ASCII) agree with decoding
// and encoding one character at a time.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "jcode/cp932.h"

namespace kel::cp932 {
namespace {

// Bytes with ASCII runs of every length around 16, double-byte pairs, stray bytes and a lead byte
// right at the end of a run.
std::string random_bytes(std::mt19937& rng) {
  std::string out;
  const std::size_t len = rng() % 200;
  while (out.size() < len) {
    const unsigned kind = rng() % 4;
    if (kind < 2) {
      out.append(rng() % 40, static_cast<char>(0x20 + rng() % 0x60));
    } else if (kind == 2) {
      out.push_back(static_cast<char>(0x88));
      out.push_back(static_cast<char>(0x9F));
    } else {
      out.push_back(static_cast<char>(rng() % 256));
    }
  }
  return out;
}

TEST(Cp932Bulk, LongTextsDecodeAndEncodeLikeOneCharacterAtATime) {
  std::mt19937 rng(31337);
  for (int round = 0; round < 5000; ++round) {
    const std::string bytes = random_bytes(rng);
    std::u16string expected_text;
    for (std::size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<std::uint8_t>(bytes[i]);
      const bool pair =
          is_lead_byte(b) && i + 1 < bytes.size() && is_trail_byte(static_cast<std::uint8_t>(bytes[i + 1]));
      const std::size_t len = pair ? 2 : 1;
      expected_text += decode(bytes.substr(i, len));
      i += len;
    }
    const std::u16string text = decode(bytes);
    ASSERT_EQ(text, expected_text);
    std::string expected_bytes;
    for (char16_t c : text) expected_bytes += encode(std::u16string(1, c));
    ASSERT_EQ(encode(text), expected_bytes);
  }
}

TEST(Cp932Bulk, CharactersOutsideTheTableInAsciiRunsBecomeQuestionMarks) {
  std::u16string text(40, u'a');
  text[20] = u'\u00E9';
  std::string expected(40, 'a');
  expected[20] = '?';
  EXPECT_EQ(encode(text), expected);
}

}  // namespace
}  // namespace kel::cp932
