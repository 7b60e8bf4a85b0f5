// Tables of cases for Base64 and the encoded words.

#include "jcode/mime_decoding.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "jcode/cp932.h"
#include "jcode/jis_conversion.h"
#include "jcode_test_util.h"

namespace kel {
namespace {

using namespace std::string_view_literals;
using test::check_rows;
using test::dump;
using test::Row;
using test::sj;

// Each group of four characters gives 24 bits, and the zero bytes among the three results are
// dropped. "QQ==" gives 0x41 0x00 0x00 and so "A", because "=" counts as 0 like other characters
// outside the alphabet. "Q\r\nQ" is 16, 0, 0, 16, which gives 0x40 0x00 0x10 and leaves 0x40 0x10.
// "QU\r\nJD" uses up the line break as two places, so its one full group gives 0x41 0x40 0x00 and
// the "JD" is left over as a remainder.
TEST(DecodeBase64, Table) {
  static const Row rows[] = {
      {"QQ== gives A", "QQ=="sv, "A"sv},
      {"QUJD gives ABC", "QUJD"sv, "ABC"sv},
      {"a remainder of 1-3 characters is ignored", "QUJDR"sv, "ABC"sv},
      {"remainder of three", "QUJDQUJ"sv, "ABC"sv},
      {"too short for a group", "QUJ"sv, ""sv},
      {"empty", ""sv, ""sv},
      {"zero bytes are dropped", "AEEA"sv, "A"sv},
      {"all zero", "AAAA"sv, ""sv},
      {"characters outside the alphabet count as 0 but take a place", "Q\r\nQ"sv, "\x40\x10"sv},
      {"line break shifts the groups", "QU\r\nJD"sv, "A\x40"sv},
      {"8-bit bytes become single-byte characters", "/+/+"sv, "\xFF\xEF\xFE"sv},
      {"double-byte characters count as 0",
       "Q\x88\x9F"
       "=="sv,
       "\x40"sv},
      {"ISO-2022-JP payload", "GyRCJDMkcxsoQg=="sv, "\x1B$B$3$s\x1B(B"sv},
      {"+ and / are 62 and 63", "++//"sv, "\xFB\xEF\xFF"sv},
  };
  // These rows pin exact results for malformed input as well, so making the decoder skip line
  // breaks or keep zero bytes changes expected values here.
  check_rows(rows, decode_Base64);
}

// The target starts with text in it, so a form that cleared or overwrote its output would fail
// here.
TEST(DecodeBase64, AppendFormAddsToExistingText) {
  std::u16string out = u"x";
  append_Base64Decoded(out, u"QUJD");
  EXPECT_EQ(out, u"xABC");
}

// Standard Base64 of bytes, written independently of the encoder under test.
std::string reference_base64(const std::string& bytes) {
  // The index in this string is the 6-bit value, so the order of the characters must not change.
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 3 <= size because size() - 3 would wrap around to a huge value for texts
  // shorter than three bytes.
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts to unsigned char keep bytes from 0x80 up from being sign-extended where char is
    // signed, which would set the higher bits of v.
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out.push_back(alphabet[(v >> s) & 63]);
  }
  // The loop stops with 0, 1 or 2 bytes left; with 0 there is no padding at all.
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing bytes stay 0. For the single byte 0x41, v is 0x410000, whose top two 6-bit
    // values are 16 and 16, so the result is "QQ==". With two bytes the third value carries data
    // too and only one "=" follows.
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? alphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

// The state of an encoding is split: the encoder holds the phase, the caller holds the position,
// which counts from 1. Each row gives the expected result with the position and phase after that
// call. The byte 0x41 is used by two calls, first for its top six bits and then for its last two,
// which is why the first call leaves the position at 1.
TEST(NextBase64Char, StepsThroughPhasesPositionsAndPadding) {
  Base64Encoder encoder;
  const std::u16string text = u"A";
  std::size_t position = 1;
  struct Step {
    std::u16string result;
    std::size_t position;
    std::uint16_t phase;
  };
  // Phase 0 keeps the position; after the data the position grows to a multiple of 3 plus one
  // with "=", then the phase drops to 0 and every later call gives the empty text.
  const Step steps[] = {{u"Q", 1, 1}, {u"Q", 2, 2}, {u"=", 3, 2}, {u"=", 4, 2}, {u"", 4, 0}, {u"", 4, 0}};
  // The rows depend on each other, as every call continues from the phase and position the one
  // before left behind.
  for (const Step& step : steps) {
    EXPECT_EQ(encoder.next_Base64Char(text, text.size(), position), step.result);
    EXPECT_EQ(position, step.position);
    EXPECT_EQ(encoder.base64Phase(), step.phase);
  }
}

// Compares the encoder with reference_base64 on random bytes. Lengths run from 0 to 39, which
// covers the empty text and all three remainders modulo 3.
TEST(NextBase64Char, GivesStandardBase64OfAnyBytes) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 300; ++round) {
    std::string bytes(rng() % 40, '\0');
    for (char& b : bytes) b = static_cast<char>(rng() % 256);
    std::u16string text;  // one single-byte character per byte, as conv_SjisToJis gives them
    for (char b : bytes) text.push_back(cp932::char_of_byte(static_cast<std::uint8_t>(b)));
    Base64Encoder encoder;
    std::size_t position = 1;
    std::string out;
    // The empty text is the only end signal, so the loop stops at the first one; for an empty
    // input that is the very first call.
    for (std::u16string c; !(c = encoder.next_Base64Char(text, text.size(), position)).empty();) {
      out += cp932::encode(c);
    }
    EXPECT_EQ(out, reference_base64(bytes));
    EXPECT_EQ(encoder.base64Phase(), 0);
  }
}

// The kanji row shows the whole path: 0x88 0x9F becomes the JIS bytes 0x30 0x21, and with ESC $ B
// before and ESC ( J after them there are 8 bytes, so 12 Base64 characters with one "=". The 70
// digits give 96 characters in a single line. An empty text still gets prefix and suffix.
TEST(MakeEncodedWord, Table) {
  static const Row rows[] = {
      {"empty text", ""sv,
       "=?iso-2022-jp?B?"
       "?="sv},
      {"the letter A", "A"sv, "=?iso-2022-jp?B?QQ==?="sv},
      {"one kanji: ESC $ B, its JIS bytes, ESC ( J", "\x88\x9F"sv, "=?iso-2022-jp?B?GyRCMCEbKEo=?="sv},
      {"half-width katakana as 8-bit bytes", "\xB1"sv, "=?iso-2022-jp?B?sQ==?="sv},
      {"groups of eight end cleanly", "ABCDEF"sv, "=?iso-2022-jp?B?QUJDREVG?="sv},
      {"no folding however long", "0123456789012345678901234567890123456789012345678901234567890123456789"sv,
       "=?iso-2022-jp?B?MDEyMzQ1Njc4OTAxMjM0NTY3ODkwMTIzNDU2Nzg5MDEyMzQ1Njc4OTAxMjM0NTY3ODkwMTIzNDU2Nzg5MDEyMzQ1Njc4OQ==?="sv},
      {"line breaks are encoded, not kept", "a\r\nb"sv, "=?iso-2022-jp?B?YQ0KYg==?="sv},
  };
  check_rows(rows, make_EncodedWord);
}

// make_EncodedWord as written step by step: conv_SjisToJis, then groups of eight calls of
// next_Base64Char until a group's first call gives the empty text.
std::u16string encoded_word_step_by_step(std::u16string_view text) {
  const std::u16string jis = conv_SjisToJis(text);
  // One fresh encoder and one position serve the whole word, since both must run on from group to
  // group.
  Base64Encoder encoder;
  std::size_t position = 1;
  std::u16string out = u"=?iso-2022-jp?B?";
  for (;;) {
    // Checking only the first call of a group is enough, because calls after the end go on giving
    // the empty text.
    const std::u16string first = encoder.next_Base64Char(jis, jis.size(), position);
    if (first.empty()) break;
    out += first;
    // A group of eight covers six bytes, so the data can end in its middle. For "A" the first four
    // calls give "QQ==", the other four add nothing, and the next group's first call ends the
    // loop.
    for (int k = 0; k < 7; ++k) out += encoder.next_Base64Char(jis, jis.size(), position);
  }
  EXPECT_EQ(encoder.base64Phase(), 0);
  return out + u"?=";
}

// The random bytes include zeros, control characters and halves of double-byte characters, so the
// comparison is not limited to well-formed text. A failure prints the bytes the text was made
// from.
TEST(MakeEncodedWord, AgreesWithTheStepByStepEncoding) {
  std::mt19937 rng(2718);
  for (int round = 0; round < 1000; ++round) {
    std::string bytes(rng() % 50, '\0');
    for (char& b : bytes) b = static_cast<char>(rng() % 256);
    const std::u16string text = sj(bytes);
    ASSERT_EQ(make_EncodedWord(text), encoded_word_step_by_step(text)) << dump(bytes);
  }
}

TEST(MakeEncodedWord, RoundTripsThroughDecodeEncodedWords) {
  // Kanji, kana, half-width katakana and ASCII alternate, so the JIS text has to switch modes
  // several times within one word.
  const std::u16string text = u"件名: こんにちは ｱｲｳ (test) 亜";
  const std::u16string word = make_EncodedWord(text);
  // A break inside the word would stop it from being decoded, as a suffix on a later line does not
  // end a word.
  EXPECT_EQ(word.find(u"\r"), std::u16string::npos);
  // Half-width katakana travel as 8-bit bytes in roman mode and come back unchanged.
  EXPECT_EQ(decode_EncodedWords(word), text);
}

// The suffix must be looked for after the full prefix: in "?B?=QUJD?=" the prefix's last "?" and
// the payload's first "=" would otherwise pass for an end. That payload is then 0, 16, 20, 9,
// which gives the bytes 0x01 0x05 0x09, with "D" left over. Lower-case prefixes are handled first,
// and upper-case ones count only behind the last decoded lower-case word, so the order of the two
// searches shows in the results.
TEST(DecodeEncodedWords, Table) {
  static const Row rows[] = {
      {"lower-case prefix gives こん", "=?iso-2022-jp?B?GyRCJDMkcxsoQg==?="sv, "\x82\xB1\x82\xF1"sv},
      {"upper-case prefix gives the same", "=?ISO-2022-JP?B?GyRCJDMkcxsoQg==?="sv, "\x82\xB1\x82\xF1"sv},
      {"mixed-case prefix stays undecoded", "=?Iso-2022-Jp?B?GyRCJDMkcxsoQg==?="sv,
       "=?Iso-2022-Jp?B?GyRCJDMkcxsoQg==?="sv},
      {"Q encoding stays undecoded", "=?iso-2022-jp?Q?=1B$B$3$s=1B(B?="sv, "=?iso-2022-jp?Q?=1B$B$3$s=1B(B?="sv},
      {"other charset stays undecoded", "=?utf-8?B?44GT44KT?="sv, "=?utf-8?B?44GT44KT?="sv},
      {"two words with a blank between", "=?iso-2022-jp?B?GyRCJDMbKEI=?= =?iso-2022-jp?B?GyRCJHMbKEI=?="sv,
       "\x82\xB1 \x82\xF1"sv},
      {"folded line between words is kept", "=?iso-2022-jp?B?GyRCJDMbKEI=?=\r\n =?iso-2022-jp?B?GyRCJHMbKEI=?="sv,
       "\x82\xB1\r\n \x82\xF1"sv},
      {"text around words is copied", "Subject: Re: =?iso-2022-jp?B?GyRCJDMbKEI=?= [1]\r\n"sv,
       "Subject: Re: \x82\xB1 [1]\r\n"sv},
      {"word without suffix stays as written", "x =?iso-2022-jp?B?GyRCJDMkcxsoQg=="sv,
       "x =?iso-2022-jp?B?GyRCJDMkcxsoQg=="sv},
      {"a word ends with its line: the lines after a broken one are kept",
       "Subject: =?iso-2022-jp?B?GyRCJDM\r\n\r\nbody ?= end\r\n"sv,
       "Subject: =?iso-2022-jp?B?GyRCJDM\r\n\r\nbody ?= end\r\n"sv},
      {"a suffix on the next line (LF) does not end the word", "=?iso-2022-jp?B?QUJD\n?="sv,
       "=?iso-2022-jp?B?QUJD\n?="sv},
      {"a suffix after a lone CR does not end the word", "=?iso-2022-jp?B?QUJD\r?="sv, "=?iso-2022-jp?B?QUJD\r?="sv},
      {"a broken word, then a whole one on the next line", "=?iso-2022-jp?B?QUJD\r\n=?iso-2022-jp?B?GyRCJDMbKEI=?="sv,
       "=?iso-2022-jp?B?QUJD\r\n\x82\xB1"sv},
      {"a broken lower-case word does not hide later upper-case words",
       "=?iso-2022-jp?B?QUJD\r\n=?ISO-2022-JP?B?GyRCJDMbKEI=?="sv, "=?iso-2022-jp?B?QUJD\r\n\x82\xB1"sv},
      {"many broken words on one line", "=?iso-2022-jp?B?a =?ISO-2022-JP?B?b =?iso-2022-jp?B?c\r\n?="sv,
       "=?iso-2022-jp?B?a =?ISO-2022-JP?B?b =?iso-2022-jp?B?c\r\n?="sv},
      {"lower-case words first: an upper-case word before a later lower-case one stays",
       "=?ISO-2022-JP?B?GyRCJDMbKEI=?= =?iso-2022-jp?B?GyRCJHMbKEI=?="sv, "=?ISO-2022-JP?B?GyRCJDMbKEI=?= \x82\xF1"sv},
      {"upper-case words after the last lower-case one are decoded",
       "=?iso-2022-jp?B?GyRCJDMbKEI=?= =?ISO-2022-JP?B?GyRCJHMbKEI=?="sv, "\x82\xB1 \x82\xF1"sv},
      {"payload left in kanji mode keeps its JIS bytes", "=?iso-2022-jp?B?GyRCJDMkcw==?="sv, "$3$s"sv},
      {"empty payload",
       "a=?iso-2022-jp?B?"
       "?=b"sv,
       "ab"sv},
      {"prefix alone at the end", "a=?iso-2022-jp?B?"sv, "a=?iso-2022-jp?B?"sv},
      {"suffix search starts after the prefix", "=?iso-2022-jp?B?=QUJD?=x"sv, "\x01\x05\x09x"sv},
      {"ASCII payload", "=?iso-2022-jp?B?QUJD?="sv, "ABC"sv},
      {"no words", "plain text\r\n"sv, "plain text\r\n"sv},
      {"empty", ""sv, ""sv},
      {"quoted-printable escapes inside the payload are decoded", "=?iso-2022-jp?B?PTFCJEIkMyRzPTFCKEI=?="sv,
       "\x82\xB1\x82\xF1"sv},
  };
  check_rows(rows, decode_EncodedWords);
}

// "AB" ends with two bytes in its last group, so the following "A" would not start with "Q" if a
// phase were carried over between words.
TEST(MakeEncodedWord, LeavesPhaseAtZeroSoTheNextEncodingStartsClean) {
  EXPECT_EQ(make_EncodedWord(u"AB"), u"=?iso-2022-jp?B?QUI=?=");
  EXPECT_EQ(make_EncodedWord(u"A"), u"=?iso-2022-jp?B?QQ==?=");
  // An encoder whose data ran out mid-group is back at phase 0 once it has given the end.
  Base64Encoder encoder;
  std::size_t position = 1;
  const std::u16string ab = u"AB";
  // The condition does all the work: it calls the encoder until the empty text comes, the call at
  // which the phase returns to 0.
  while (!encoder.next_Base64Char(ab, ab.size(), position).empty()) {
  }
  EXPECT_EQ(encoder.base64Phase(), 0);
  // The encoder resets only its own phase; the caller has to set the position back to 1 before a
  // new text.
  position = 1;
  EXPECT_EQ(encoder.next_Base64Char(u"A", 1, position), u"Q");
}

}  // namespace
}  // namespace kel
