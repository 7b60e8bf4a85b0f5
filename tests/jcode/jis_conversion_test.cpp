// Tables of cases for the JIS / Shift JIS conversions. Inputs and expected outputs are Shift JIS
// bytes; results are compared as the bytes the command line writes.

#include "jcode/jis_conversion.h"

#include <gtest/gtest.h>

#include <string_view>

#include "jcode/cp932.h"
#include "jcode_test_util.h"

namespace kel {
namespace {

using namespace std::string_view_literals;
using test::check_rows;
using test::dump;
using test::Row;
using test::sj;

TEST(ConvJisToSjis, Table) {
  // Text is converted when an escape ends its run, so whatever follows the last escape is copied
  // as it is, even in kanji mode. An escape to the same mode ends the run too: 0 and ! become two
  // runs, 0x887E and 0x811F, instead of the single pair 0x889F. Literals are split where a hex
  // digit follows a hex escape, since \x9F directly followed by A would be read as one escape.
  static const Row rows[] = {
      {"plain escapes give 亜", "\x1B$B0!\x1B(B"sv, "\x88\x9F"sv},
      {"quoted-printable escapes give the same", "=1B$B0!=1B(B"sv, "\x88\x9F"sv},
      {"ESC $ @ also enters kanji, ESC ( J leaves", "\x1B$@0!\x1B(J"sv, "\x88\x9F"sv},
      {"text before the first escape is copied", "Subject: \x1B$B0!\x1B(B ok"sv, "Subject: \x88\x9F ok"sv},
      {"one character after the last escape is kept",
       "\x1B$B0!\x1B(B"
       "A"sv,
       "\x88\x9F"
       "A"sv},
      {"one-character text without escapes", "A"sv, "A"sv},
      {"empty text", ""sv, ""sv},
      {"text ending in kanji mode stays unconverted", "abc\x1B$B0!0!"sv, "abc0!0!"sv},
      {"text after the last escape is never converted", "\x1B$B0!\x1B$B0!"sv,
       "\x88\x9F"
       "0!"sv},
      {"unrecognised escape kept, mode unchanged", "\x1B(DB\x1B$B0!\x1B(B"sv, "\x1B(DB\x88\x9F"sv},
      {"unrecognised escape inside a kanji run is converted with the run", "\x1B$B0!\x1B(D0!\x1B(B"sv,
       "\x88\x9F~G\x92\xAE!"sv},
      {"ESC alone", "\x1B"sv, "\x1B"sv},
      {"incomplete escape at the end", "ab\x1B$"sv, "ab\x1B$"sv},
      {"incomplete quoted-printable escape at the end", "ab=1B$"sv, "ab=1B$"sv},
      {"escape as the whole text gives nothing", "\x1B$B"sv, ""sv},
      {"lower-case =1b is not an escape", "=1b$B0!=1b(B"sv, "=1b$B0!=1b(B"sv},
      {"=3D outside a kanji run stays", "a=3Db"sv, "a=3Db"sv},
      {"other = sequences stay", "a=41=\r\nb="sv, "a=41=\r\nb="sv},
      {"soft line break inside a quoted-printable escape", "=1B$=\r\nB0!=1B(B"sv, "\x88\x9F"sv},
      {"soft line break inside a plain escape", "\x1B$=\r\nB0!\x1B(B"sv, "\x88\x9F"sv},
      {"soft line break right before a quoted-printable escape is consumed", "abc=\r\n=1B$B0!=1B(B"sv, "abc\x88\x9F"sv},
      {"=3D in a kanji run is the JIS byte =", "\x1B$B=3D!0=3D\x1B(B"sv, "\x8F\x40\x88\xBB"sv},
      {"soft line break in a kanji run is skipped", "\x1B$B0!=\r\n0!0=\r\n!\x1B(B"sv, "\x88\x9F\x88\x9F\x88\x9F"sv},
      {"CR LF in a kanji run gives a lone CR", "\x1B$B0!\r\n0!\x1B(B"sv, "\x88\x9F\r\x88\x9F"sv},
      {"JIS 0x5F21 gives 0xE040 and 0x7E7E gives 0xEFFC", "\x1B$B_!~~\x1B(B"sv, "\xE0\x40\xEF\xFC"sv},
      {"kana run", "\x1B(I1\r\n2\x1B(B"sv, "\xB1\xB2"sv},
      {"same-mode escape flushes the pending run", "\x1B$B0\x1B$B!\x1B(B"sv, "\x88\x7E\x81\x1F"sv},
      {"mixed plain and quoted-printable escapes", "a\x1B$B0!=1B(Bb=1B$B0!\x1B(Jc"sv,
       "a\x88\x9F"
       "b\x88\x9F"
       "c"sv},
      {"zero bytes are kept outside runs", "a\0b"sv, "a\0b"sv},
  };
  check_rows(rows, conv_JisToSjis);
  for (const Row& row : rows) {  // bytes straight to bytes give the same
    SCOPED_TRACE(row.name);
    std::string out;
    // The input goes in undecoded here, so this form has to find the same escapes, soft line
    // breaks and pairs in raw bytes.
    append_JisToSjisBytes(out, row.in);
    EXPECT_EQ(dump(out), dump(row.expected));
  }
}

TEST(ConvJisToSjis, AppendFormAddsToExistingText) {
  std::u16string out = u"X";
  // The Y stands behind the last escape, so the append form has to add that remainder as well as
  // the converted run, and leave the X in place.
  append_JisToSjis(out, sj("\x1B$B0!\x1B(B"
                           "Y"));
  EXPECT_EQ(out, u"X亜Y");
}

TEST(ConvJisRunToSjis, Table) {
  // The expected codes follow from the pair's two bytes. An even first byte, 0x30 0x21, gives lead
  // 0x30 / 2 + 0x70 = 0x88 and trail 0x21 + 0x7E = 0x9F. An odd one, 0x3D 0x21, gives lead 0x3E /
  // 2 + 0x70 = 0x8F and trail 0x21 + 0x1F = 0x40. Leads that would pass 0x9F move up by 0x40, so
  // 0x5F gives 0xE0; 0x99 would then reach 0xFD, beyond the last lead byte 0xFC, and the
  // substitute 0x8196 stands in.
  static const Row rows[] = {
      {"empty run", ""sv, ""sv},
      {"one pair", "0!"sv, "\x88\x9F"sv},
      {"one character is a pair with second byte 0", "0"sv, "\x88\x7E"sv},
      {"odd last character is copied unchanged", "0!0"sv,
       "\x88\x9F"
       "0"sv},
      {"=3D as first byte", "=3D!"sv, "\x8F\x40"sv},
      {"=3D as second byte", "0=3D"sv, "\x88\xBB"sv},
      {"=3D=3D: only the first =3D is understood", "=3D=3D"sv, "\x8F\x5C\x8A\x63"sv},
      {"soft line break before a pair", "=\r\n0!"sv, "\x88\x9F"sv},
      {"soft line break inside a pair", "0=\r\n!"sv, "\x88\x9F"sv},
      {"soft line break as the last thing after a pair", "0!=\r\n"sv, "\x88\x9F"sv},
      {"soft line break at the end of a pair leaves second byte 0", "0=\r\n"sv, "\x88\x7E"sv},
      {"soft line break alone gives nothing", "=\r\n"sv, ""sv},
      {"after a soft line break =3D is not looked at again", "=\r\n=3D!"sv, "\x8F\x52\x92\x9F"sv},
      {"a lone = is a JIS byte", "="sv, "\x8F\x1F"sv},
      {"CR LF gives CR", "\r\n0!"sv, "\r\x88\x9F"sv},
      {"CR as second byte is converted with the pair", "0\r"sv, "\x88\x8B"sv},
      {"row 0x5F", "_!"sv, "\xE0\x40"sv},
      {"row 0x7E", "~~"sv, "\xEF\xFC"sv},
      {"first byte 0x99 gives the substitute", "\x99!"sv, "\x81\x96"sv},
      {"double-byte character counts by its trail byte 0x9F", "\x88\x9F!"sv, "\x81\x96"sv},
      {"half-width katakana byte 0xB1 gives the substitute", "\xB1!"sv, "\x81\x96"sv},
      {"trail above 0xFF carries into the lead", "!\xFF"sv, "\x82\x1F"sv},
      {"zero bytes give a two-byte code", "\0\0"sv, "\x70\x7E"sv},
  };
  // A lone character is paired with 0, but an odd one after complete pairs is copied, so "0" and
  // the last 0 of "0!0" come out differently. After a skipped soft line break the next = is taken
  // as the byte 0x3D, which makes "3" its second byte and shifts the pairs that follow.
  check_rows(rows, conv_JisRunToSjis);
}

TEST(ConvKanaRunToSjis, Table) {
  // A kana byte gains 0x80, so 0x31 becomes 0xB1. In the double-byte row the first character
  // counts as 0x40 and gives 0xC0, while the second counts as 0x9F, lies outside the range and is
  // dropped.
  static const Row rows[] = {
      {"digit 1 gives ｱ", "1"sv, "\xB1"sv},
      {"CR and LF disappear", "1\r\n2"sv, "\xB1\xB2"sv},
      {"bounds 0x21 and 0x5F", "!_"sv, "\xA1\xDF"sv},
      {"outside 0x21-0x5F dropped", " `~\x7F\0"sv, ""sv},
      {"double-byte character counts by its trail byte", "\x82\x40\x88\x9F"sv, "\xC0"sv},
      {"empty", ""sv, ""sv},
  };
  check_rows(rows, conv_KanaRunToSjis);
}

TEST(ConvKanaRunToSjis, EveryKanaByteGivesItsHalfWidthKatakana) {
  for (char16_t b = 0x21; b <= 0x5F; ++b) {
    // The 63 codes map in order onto U+FF61 to U+FF9F; 0x31, for example, gives U+FF71.
    EXPECT_EQ(conv_KanaRunToSjis(std::u16string(1, b)), std::u16string(1, static_cast<char16_t>(0xFF61 + b - 0x21)));
  }
}

TEST(ConvSjisToJis, Table) {
  // This is the pair arithmetic run backwards. Trails up to 0x9E belong to an odd first byte and
  // those from 0x9F to an even one. Below 0x7F an odd row takes off 0x1F, above it 0x20, because
  // 0x7F is no trail byte: 0x8180 gives 0x21 0x60. Leads from 0xF0 lead out of the 7-bit range, as
  // 0xFCFC gives 0x98 0x7E.
  static const Row rows[] = {
      {"empty", ""sv, ""sv},
      {"ASCII unchanged", "abc\r\n"sv, "abc\r\n"sv},
      {"one kanji", "\x88\x9F"sv, "\x1B$B0!\x1B(J"sv},
      {"0xE040 gives 0x5F21", "\xE0\x40"sv, "\x1B$B_!\x1B(J"sv},
      {"0xEFFC gives 0x7E7E", "\xEF\xFC"sv, "\x1B$B~~\x1B(J"sv},
      {"one escape pair per run",
       "a\x88\x9F\x88\x9F"
       "b\x88\x9F"sv,
       "a\x1B$B0!0!\x1B(J"
       "b\x1B$B0!\x1B(J"sv},
      {"half-width katakana pass as 8-bit bytes", "\xB1\x88\x9F\xB2"sv, "\xB1\x1B$B0!\x1B(J\xB2"sv},
      {"lead 0xF0-0xFC give first bytes above 0x7E", "\xF0\x40\xFC\xFC"sv, "\x1B$B\x7F!\x98~\x1B(J"sv},
      {"trail 0x80 and 0x9E", "\x81\x80\x81\x9E"sv, "\x1B$B!`!~\x1B(J"sv},
      {"stray bytes are single-byte characters", "\x80\xA0\xFD"sv, "\x80\xA0\xFD"sv},
  };
  check_rows(rows, conv_SjisToJis);
}

// The way back through conv_JisToSjis reads the JIS bytes "=3D" and "=1B(B" inside a kanji run as
// quoted-printable, so texts whose kanji spell them do not come back.
TEST(ConvSjisToJis, RoundTripStopsAtJisBytesThatSpellQuotedPrintable) {
  // In the first row 0x8F52 gives "=3" and 0x92A0 gives D and a quote, so the way back reads =3D
  // as one byte and makes the single pair 0x3D 0x22, which is 0x8F41. In the second the spelled
  // escape ends the kanji run, and the quote behind it is copied as plain text.
  static const Row rows[] = {
      {"0x8F52 0x92A0 spell =3D\"", "\x8F\x52\x92\xA0"sv, "\x8F\x41"sv},
      {"0x8F50 0x91A6 0x91A0 spell =1B(B\"", "\x8F\x50\x91\xA6\x91\xA0"sv, "\""sv},
      {"0x8F50 0x8FA0 0x8940 spell =1>\"1! and come back", "\x8F\x50\x8F\xA0\x89\x40"sv, "\x8F\x50\x8F\xA0\x89\x40"sv},
  };
  // The lambda captures nothing, which lets it convert to the function pointer that check_rows
  // takes.
  check_rows(rows, [](std::u16string_view text) { return conv_JisToSjis(conv_SjisToJis(text)); });
}

TEST(ConvSjisToJis, NeverWritesAsciiOrKanaEscapes) {
  // Two kanji runs with a letter and a half-width katakana between them: the text leaves kanji
  // mode twice and holds a kana, the places where the two unwanted escapes could appear.
  const std::u16string jis =
      conv_SjisToJis(sj("\x88\x9F"
                        "a\xB1\x88\x9F"));
  EXPECT_EQ(jis.find(u"\x1B(B"), std::u16string::npos);
  EXPECT_EQ(jis.find(u"\x1B(I"), std::u16string::npos);
}

struct EscapeRow {
  const char* name;
  std::string_view text;
  // Counted from 1. Position 0 stands for a place before the text and uses up one of the count, so
  // reading 2 from there in "ab" gives only "a".
  std::size_t position;
  std::size_t count;
  std::string_view chars;
  // Source characters passed over as soft line breaks, three for each. Added to the length of
  // chars it tells how far a read from inside the text went: 5 + 3 = 8 for an escape broken once.
  std::size_t skipped;
};

TEST(ReadEscapeChars, Table) {
  // At most one soft line break is skipped before each character, so of two in a row the second
  // one's = is returned as text. With the huge count, position plus count would wrap round to 0,
  // so the end of the read cannot rest on that sum.
  static const EscapeRow rows[] = {
      {"plain read", "\x1B$B0!"sv, 1, 3, "\x1B$B"sv, 0},
      {"from the middle", "ab=1B$B"sv, 3, 5, "=1B$B"sv, 0},
      {"soft line break skipped", "=1B$=\r\nB"sv, 1, 5, "=1B$B"sv, 3},
      {"soft line break at the start skipped", "=\r\n=1B$B"sv, 1, 5, "=1B$B"sv, 3},
      {"two soft line breaks", "=1=\r\nB=\r\n$B"sv, 1, 5, "=1B$B"sv, 6},
      {"only one skip per character", "=\r\n=\r\nX"sv, 1, 1, "="sv, 3},
      {"= without CR LF is a character", "=\rX"sv, 1, 3, "=\rX"sv, 0},
      {"fewer characters at the end", "ab"sv, 2, 5, "b"sv, 0},
      {"soft line break at the very end", "a=\r\n"sv, 2, 2, ""sv, 3},
      {"past the end", "ab"sv, 5, 3, ""sv, 0},
      {"position 0 lies before the text", "ab"sv, 0, 2, "a"sv, 0},
      {"huge count", "abc"sv, 1, static_cast<std::size_t>(-1), "abc"sv, 0},
  };
  for (const EscapeRow& row : rows) {
    SCOPED_TRACE(row.name);
    const EscapeChars got = read_EscapeChars(sj(row.text), row.position, row.count);
    EXPECT_EQ(dump(got.chars), dump(row.chars));
    EXPECT_EQ(got.skipped, row.skipped);
  }
}

TEST(ConvJisToSjis, GivesTheCharactersOfTheText) {
  EXPECT_EQ(conv_JisToSjis(u"\x1B$B$3$s$K$A$O\x1B(B, world"), u"こんにちは, world");
  // The pair 0x21 0x41 becomes 0x8160, which other Shift JIS tables read as U+301C; comparing
  // characters instead of bytes pins down which one is meant.
  EXPECT_EQ(conv_JisToSjis(u"\x1B$B!A\x1B(B"), u"\uFF5E");  // the CP932 reading of 0x8160
  // This pair gives 0x8196, the same code as the substitute for pairs out of range, so in
  // converted text the two look alike.
  EXPECT_EQ(conv_JisToSjis(u"\x1B$B!v\x1B(B"), u"＊");
}

}  // namespace
}  // namespace kel
