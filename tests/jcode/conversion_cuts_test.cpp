/*
 * Checks that text can be converted in pieces, provided it is cut only where a conversion carries
 * nothing over into the next piece. A table fixes the offsets that last_cut_point returns; random
 * byte strings are then split at such offsets, each piece is converted alone, and the joined
 * result is compared with converting the whole. The PieceCutter tests do the same for input
 * arriving in blocks, where add hands out what is finished and finish comes last to give the rest.
 */
#include "jcode/conversion_cuts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "jcode/cp932.h"
#include "jcode/jis_conversion.h"
#include "jcode_test_util.h"

namespace kel {
namespace {

using namespace std::string_view_literals;

struct CutRow {
  const char* name;
  std::string_view bytes;
  // A cut must lie beyond this offset, but its marker may begin before it: in ESC ( B x y z the
  // cut is at 3, so from 2 finds it and from 3 does not.
  std::size_t from;
  CutRule rule;
  // Offset just behind the marker, so the finished piece is the bytes before it; 0 means there is
  // no new cut.
  std::size_t expected;
};

TEST(LastCutPoint, Table) {
  // A CP932 trail byte is 0x40 or higher, so a byte below 0x40 cannot be the second half of a
  // character, and cutting behind it splits none.
  static const CutRow rows[] = {
      {"after ESC ( B", "ab\x1B(Bcd"sv, 0, CutRule::kAfterRomanEscape, 5},
      {"after ESC ( J", "\x1B$B0!\x1B(J"sv, 0, CutRule::kAfterRomanEscape, 8},
      {"the last of several", "\x1B(Bx\x1B(By"sv, 0, CutRule::kAfterRomanEscape, 7},
      {"ESC $ B and ESC ( I are not cut points", "\x1B$B0!\x1B(I1"sv, 0, CutRule::kAfterRomanEscape, 0},
      {"quoted-printable escapes are not cut points", "=1B(Bx"sv, 0, CutRule::kAfterRomanEscape, 0},
      {"incomplete escape at the end", "x\x1B("sv, 0, CutRule::kAfterRomanEscape, 0},
      {"a cut point ending at from is not new", "\x1B(Bxyz"sv, 3, CutRule::kAfterRomanEscape, 0},
      {"a marker that straddles from is found", "\x1B(Bxyz"sv, 2, CutRule::kAfterRomanEscape, 3},
      {"empty", ""sv, 0, CutRule::kAfterRomanEscape, 0},
      {"after the last byte below 0x40", "ab1\x88\x9F"sv, 0, CutRule::kAfterSingleByte, 3},
      {"a trail byte is never a cut point", "\x88\x40\x88\x9F"sv, 0, CutRule::kAfterSingleByte, 0},
      {"line break", "\x88\x9F\r\n\x88\x9F"sv, 0, CutRule::kAfterSingleByte, 4},
      {"only after from", "1ab"sv, 1, CutRule::kAfterSingleByte, 0},
      {"no rule, no cut", "\x1B(B"sv, 0, CutRule::kNone, 0},
  };
  for (const CutRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(last_cut_point(row.bytes, row.from, row.rule), row.expected);
  }
}

// Random bytes rich in the characters the conversions react to.
std::string random_bytes(std::mt19937& rng) {
  // The sv suffix keeps the length of each token, without which the zero byte would be an empty
  // string.
  static const std::string_view tokens[] = {
      "\x1B(B"sv,   "\x1B(J"sv, "\x1B$B"sv, "\x1B$@"sv, "\x1B(I"sv, "=1B$B"sv, "=1B(B"sv, "=\r\n"sv, "=3D"sv,
      "\r\n"sv,     "\x1B"sv,   "="sv,      "("sv,      "B"sv,      "0!"sv,    "\x88"sv,  "\x9F"sv,  "\xB1"sv,
      "\x88\x9F"sv, "A"sv,      "$"sv,      "J"sv,      "\x80"sv,   "\xFC"sv,  "\0"sv};
  std::string out;
  const std::size_t len = rng() % 80;
  while (out.size() < len) out += tokens[rng() % std::size(tokens)];
  return out;
}

// Each piece is decoded on its own, so a cut between a lead byte and its trail byte would change
// the text before the conversion even sees it.
std::string convert_bytes(std::u16string (*convert)(std::u16string_view), std::string_view bytes) {
  return cp932::encode(convert(cp932::decode(bytes)));
}

// Converting the pieces between the cut points and joining the results gives the result of
// converting the whole.
TEST(LastCutPoint, PiecesConvertLikeTheWhole) {
  struct Case {
    CutRule rule;
    std::u16string (*convert)(std::u16string_view);
  };
  // conv_JisToSjis is back in its starting mode after a Roman escape. conv_SjisToJis writes one
  // escape pair per kanji run, so a cut inside a run would add a second pair.
  const Case cases[] = {{CutRule::kAfterRomanEscape, conv_JisToSjis},
                        {CutRule::kAfterSingleByte, conv_KanaRunToSjis},
                        {CutRule::kAfterSingleByte, conv_SjisToJis}};
  std::mt19937 rng(99);
  for (int round = 0; round < 3000; ++round) {
    const std::string bytes = random_bytes(rng);
    for (const Case& c : cases) {
      // Cut at every cut point, found from the back as a streaming reader would.
      std::vector<std::size_t> cuts;
      for (std::size_t end = bytes.size(); end > 0;) {
        const std::size_t p = last_cut_point(std::string_view(bytes).substr(0, end), 0, c.rule);
        if (p == 0) break;
        cuts.insert(cuts.begin(), p);
        // Dropping the marker's last byte keeps the same cut from being found again and makes the
        // loop end: "12" gives 2, then 1, then stops.
        end = p - 1;
      }
      std::string joined;
      std::size_t start = 0;
      for (std::size_t p : cuts) {
        joined += convert_bytes(c.convert, std::string_view(bytes).substr(start, p - start));
        start = p;
      }
      joined += convert_bytes(c.convert, std::string_view(bytes).substr(start));
      ASSERT_EQ(test::dump(joined), test::dump(convert_bytes(c.convert, bytes))) << test::dump(bytes);
    }
  }
}

// A PieceCutter fed in blocks hands out pieces that convert like the whole, as kelkel-cli convert
// uses it; and the pieces are the input, in order.
TEST(PieceCutter, BlocksGivePiecesThatConvertLikeTheWhole) {
  struct Case {
    CutRule rule;
    std::u16string (*convert)(std::u16string_view);
  };
  // conv_JisRunToSjis takes bytes in pairs from the start of the run, so it has no cut point and
  // is tested with kNone.
  const Case cases[] = {{CutRule::kAfterRomanEscape, conv_JisToSjis},
                        {CutRule::kAfterSingleByte, conv_KanaRunToSjis},
                        {CutRule::kAfterSingleByte, conv_SjisToJis},
                        {CutRule::kNone, conv_JisRunToSjis}};
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    const std::string bytes = random_bytes(rng);
    // Blocks of 1 to 9 bytes, so a three-byte escape is often spread over several calls.
    const std::size_t block = 1 + rng() % 9;
    for (const Case& c : cases) {
      PieceCutter cutter(c.rule);
      std::string joined;
      std::string pieces;
      for (std::size_t at = 0; at < bytes.size(); at += block) {
        const std::string_view piece = cutter.add(std::string_view(bytes).substr(at, block));
        pieces += piece;
        joined += convert_bytes(c.convert, piece);
      }
      const std::string_view rest = cutter.finish();
      pieces += rest;
      joined += convert_bytes(c.convert, rest);
      ASSERT_EQ(pieces, bytes);
      ASSERT_EQ(test::dump(joined), test::dump(convert_bytes(c.convert, bytes))) << test::dump(bytes);
    }
  }
}

TEST(PieceCutter, PiecesEndAtTheLastCutPointOfTheBytesSoFar) {
  PieceCutter cutter(CutRule::kAfterRomanEscape);
  EXPECT_EQ(cutter.add("a\x1B$B0!\x1B("), "");
  // The B completes the escape begun in the previous block, but the later ESC ( J is the last cut,
  // so both go out in one piece and only c is held back.
  EXPECT_EQ(cutter.add("Bb\x1B(Jc"), "a\x1B$B0!\x1B(Bb\x1B(J");
  EXPECT_EQ(cutter.add("de"), "");
  EXPECT_EQ(cutter.finish(), "cde");
}

}  // namespace
}  // namespace kel
