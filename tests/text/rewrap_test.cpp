/*
 * Tests mojisuu_henkan_sub, which joins and breaks lines to fit a width, in three ways: tables
 * worked out by hand, comparison with the in-place edits of literal_rewrap, and the general
 * promises on characters and width. The tables are written in the notation of T(), where ↵ is a CR
 * LF pair, · a space and ⇥ a tab. Most comparisons pass both sides through show(), so a failure
 * prints in a readable form. The random tests use fixed seeds, so a failing round can be repeated.
 */
#include "text/rewrap.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "jcode/cp932.h"
#include "rewrap_properties.h"
#include "rewrap_reference.h"
#include "text_notation.h"

namespace kel {
namespace {

using test::show;
using test::T;

// lenmoji counts full-width characters, so the limit is twice as many columns: 4 allows 8 columns,
// which is four full-width or eight half-width characters. A csw of 3 selects the variant that
// cuts blanks.
struct RewrapCase {
  const char* name;
  std::u16string input;
  int lenmoji;
  int csw;
  std::u16string expected;
};

void expect_cases(const std::vector<RewrapCase>& cases) {
  for (const RewrapCase& c : cases) {
    const std::u16string out =
        mojisuu_henkan_sub(c.input, static_cast<std::int16_t>(c.lenmoji), static_cast<std::int16_t>(c.csw));
    EXPECT_EQ(show(out), show(c.expected)) << c.name;
    if (c.lenmoji >= 1) {
      // The expected text is held against the reference too. If both checks fail for a case,
      // suspect the expected value; if only the first fails, suspect the routine.
      EXPECT_EQ(show(test::literal_rewrap(c.input, c.lenmoji, c.csw)), show(c.expected)) << "reference: " << c.name;
    }
  }
}

// The examples the behaviour is described with.
TEST(Rewrap, DescribedExamples) {
  // Breaks in a row go alternately, because after deleting one the routine counts the next
  // character without a new join test. In A↵↵↵BCD the first and third go and the second stays; a
  // fourth would stay as well. In あいうえ↵おかき at width 4 the break is first joined, but お would then
  // reach column 10 of 8, so a break returns at the same place.
  expect_cases({
      {"full-width characters, width 4", T("あいうえおかきくけこ"), 4, 0, T("あいうえ↵おかきく↵けこ")},
      {"full-width character that would end in column 5 moves", T("abcあいう"), 2, 0, T("abc↵あい↵う")},
      {"half-width start shifts the full-width ones", T("aあいうえお"), 2, 0, T("aあ↵いう↵えお")},
      {"half-width katakana count one column", T("ｱｲｳｴｵｶｷｸｹｺ"), 2, 0, T("ｱｲｳｴ↵ｵｶｷｸ↵ｹｺ")},
      {"no break after the last character", T("abcdefgh"), 2, 0, T("abcd↵efgh")},
      {"break after 。 stays, others are joined", T("これは↵テストです。↵次の行"), 20, 0,
       T("これはテストです。↵次の行")},
      {"exact fit followed by CR", T("あいうえ↵おかき"), 4, 0, T("あいうえ↵おかき")},
      {"six columns fit exactly", T("ab↵cd↵ef"), 3, 0, T("abcdef")},
      {"break with one character after it stays", T("あ↵い"), 10, 0, T("あ↵い")},
      {"break with two characters after it is joined", T("あ↵いう"), 10, 0, T("あいう")},
      {"one blank line collapses", T("A↵↵BCD"), 10, 0, T("A↵BCD")},
      {"two blank lines collapse", T("A↵↵↵BCD"), 10, 0, T("A↵BCD")},
      {"three blank lines leave one", T("A↵↵↵↵BCD"), 10, 0, T("A↵↵BCD")},
      {"blank line after a sentence end", T("あ。↵↵BCD"), 10, 0, T("あ。↵BCD")},
      {"two blank lines after a sentence end", T("あ。↵↵↵BCD"), 10, 0, T("あ。↵↵BCD")},
      {"only the character before the CR counts", T("ab·↵cd"), 10, 0, T("ab·cd")},
      {"space after the full stop", T("あ。·↵いう"), 10, 0, T("あ。·いう")},
      {"closing corner bracket keeps the break", T("あ」↵いう"), 10, 0, T("あ」↵いう")},
      {"half-width full stop keeps the break", T("あ｡↵いう"), 10, 0, T("あ｡↵いう")},
      {"leading line break is held on to", T("↵↵abc"), 10, 0, T("↵abc")},
      {"cut variant deletes blanks, not the last character", T("a·b⇥c　d·"), 10, 3, T("abcd·")},
      {"plain variant leaves blanks", T("a·b⇥c　d·"), 10, 0, T("a·b⇥c　d·")},
      {"cut variant: blank after a joined break survives", T("ab↵·cd↵ef"), 10, 3, T("ab·cdef")},
      {"cut variant: leading full-width space", T("　ab"), 10, 3, T("ab")},
  });
}

// Consequences of the rules that the examples do not show, and the sound behaviour where the plain
// rules would lose or corrupt text.
TEST(Rewrap, FurtherRules) {
  // The order of steps decides several rows. Blanks are cut before a break is joined, so a blank
  // uncovered by the join survives, as in ab↵·cd, unless it does not fit: then a break goes in
  // before it and it is cut at the start of the new line. An exact fit looks ahead for CR only,
  // which is why a lone LF still gets a CR LF in front. Width 32767 means 65534 columns, more than
  // a signed 16-bit number holds.
  expect_cases({
      {"empty text", u"", 10, 0, u""},
      {"empty text, cut variant", u"", 10, 3, u""},
      {"exact fit at the last character", T("あいうえ"), 2, 0, T("あい↵うえ")},
      {"exact fit before a lone LF still breaks", u"abcd\nef", 2, 0, u"abcd\r\n\nef"},
      {"lone LF resets the count", u"ab\ncdef", 2, 0, u"ab\ncdef"},
      {"CR LF right at the start is never joined", T("↵abc"), 10, 0, T("↵abc")},
      {
          "CR LF at the very end stays",
          T("abc↵"),
          10,
          0,
          T("abc↵"),
      },
      {"only line breaks", T("↵↵↵↵"), 10, 0, T("↵↵↵")},
      {"break before 「 is joined", T("あ↵「い」"), 10, 0, T("あ「い」")},
      {"joined character that does not fit starts the new line", T("abcd↵efg"), 2, 0, T("abcd↵efg")},
      {"cut variant: joined blank that does not fit is deleted on the new line", T("abcd↵·efg"), 2, 3, T("abcd↵efg")},
      {"plain variant: joined blank that does not fit starts the new line", T("abcd↵·efg"), 2, 0, T("abcd↵·efg")},
      {"cut variant: only blanks leave the last one", T("··⇥　·"), 10, 3, T("·")},
      {"cut variant: blanks before a break then join", T("ab··↵cd"), 10, 3, T("abcd")},
      {"cut variant: the deleted blank after a full stop lets it keep the break", T("あ。·↵いう"), 10, 3,
       T("あ。↵いう")},
      {"only sentence ends", T("。。。。。"), 2, 0, T("。。↵。。↵。")},
      {"width 1 still wraps", T("aあb"), 1, 0, T("a↵あ↵b")},
      {"largest width does not overflow", T("abc↵def"), 32767, 0, T("abcdef")},
      {"a lone CR is kept with the character after it", u"ab\rcd", 10, 0, u"ab\rcd"},
      {"a lone CR resets the count", u"abc\rdefg", 2, 0, u"abc\rdefg"},
      {"CR CR LF: the lone CR stays, the pair after it is joined", u"ab\r\r\ncd", 10, 0, u"ab\rcd"},
      {"stray byte counts one column", std::u16string(1, cp932::char_of_byte(0x80)) + u"abcd", 2, 0,
       std::u16string(1, cp932::char_of_byte(0x80)) + u"abc\r\nd"},
  });
}

// The attachment list at a body's end stays one name per line: a line that starts with
// "添付ファイル:" is joined neither with the line before it nor with the line after it.
TEST(Rewrap, AttachmentLinesStayOnePerLine) {
  // In the wrapping row the label takes 13 columns and the space one, so "ab" fills the 16 columns
  // of width 8. The rest, "cdefghij", no longer starts with the label; its break stays because the
  // line after it does.
  expect_cases({
      {"list after a blank line", T("本文です↵↵添付ファイル:·a.pdf↵添付ファイル:·b.txt"), 38, 0,
       T("本文です↵添付ファイル:·a.pdf↵添付ファイル:·b.txt")},
      {"list right after the text", T("本文↵添付ファイル:·a.pdf"), 38, 0, T("本文↵添付ファイル:·a.pdf")},
      {"text after the list", T("添付ファイル:·a.pdf↵以上です"), 38, 0, T("添付ファイル:·a.pdf↵以上です")},
      {"cut variant", T("本文↵添付ファイル:·a.pdf↵添付ファイル:·b.txt"), 38, 3,
       T("本文↵添付ファイル:a.pdf↵添付ファイル:b.txt")},
      {"a long name wraps, the next name keeps its line", T("添付ファイル:·abcdefghij↵添付ファイル:·x"), 8, 0,
       T("添付ファイル:·ab↵cdefghij↵添付ファイル:·x")},
      {"the words inside a line are ordinary text", T("参照↵先の添付ファイル:です"), 38, 0,
       T("参照先の添付ファイル:です")},
  });
}

TEST(Rewrap, WidthBelowOneLeavesTextUnchanged) {
  // The last value is the lowest that fits the 16-bit parameter. The text holds a break that a
  // valid width would join, so the test also shows that joining is skipped.
  for (int lenmoji : {0, -1, -32768}) {
    EXPECT_EQ(show(mojisuu_henkan_sub(T("あいう↵えお"), static_cast<std::int16_t>(lenmoji), 0)), show(T("あいう↵えお")))
        << lenmoji;
  }
}

TEST(Rewrap, OtherSwitchValuesActAsPlain) {
  EXPECT_EQ(mojisuu_henkan_sub(T("a·b↵cd"), 10, 1), mojisuu_henkan_sub(T("a·b↵cd"), 10, 0));
  // Any value other than 3 tried here keeps the blank but still joins the line.
  EXPECT_EQ(mojisuu_henkan_sub(T("a·b↵cd"), 10, -3), T("a·bcd"));
}

// The pair is two units but must be counted, moved and kept as one character. With a limit of 4
// columns, "abc" and the face fill the line and "d" moves on. These cases stay out of the table
// because expect_cases also runs literal_rewrap, which counts each half as a column.
TEST(Rewrap, SurrogatePairIsOneCharacterOfOneColumn) {
  const std::u16string face = u"\U0001F600";
  expect_cases({});
  EXPECT_EQ(show(mojisuu_henkan_sub(u"abc" + face + u"d", 2, 0)), show(u"abc" + face + u"\r\nd"));
  EXPECT_EQ(show(mojisuu_henkan_sub(u"abcd" + face, 2, 0)), show(u"abcd\r\n" + face));
  EXPECT_EQ(show(mojisuu_henkan_sub(u"ab" + face + u"あ", 2, 0)), show(u"ab" + face + u"\r\nあ"));
  // One character after the break: not joined, as for any single character.
  EXPECT_EQ(show(mojisuu_henkan_sub(u"ab\r\n" + face, 10, 0)), show(u"ab\r\n" + face));
  // With a second character after the break the join happens. Counting units instead of characters
  // would already have joined the case above.
  EXPECT_EQ(show(mojisuu_henkan_sub(u"ab\r\n" + face + u"c", 10, 0)), show(u"ab" + face + u"c"));
}

// Random texts over the characters the rules treat specially.
std::u16string random_text(std::mt19937& rng, std::size_t max_length, bool with_surrogates) {
  // CR LF is listed three times so that breaks come up often enough to meet the other rules. The
  // NUL is built with a count, since a plain literal would end at it and give an empty string.
  static const std::vector<std::u16string> pieces = {
      u"a",
      u"b",
      u"Z",
      u"1",
      u" ",
      u"\t",
      u"\u3000",
      u"あ",
      u"漢",
      u"ー",
      u"ｱ",
      u"ﾞ",
      u"。",
      u"｡",
      u"」",
      u"「",
      u"、",
      u"\r\n",
      u"\r\n",
      u"\r\n",
      u"\r",
      u"\n",
      std::u16string(1, u'\0'),
      std::u16string(1, cp932::char_of_byte(0x80)),
      std::u16string(1, cp932::char_of_byte(0xFD)),
      u"\uF100",  // an unassigned double-byte pair
  };
  std::uniform_int_distribution<std::size_t> length_of(0, max_length);
  std::uniform_int_distribution<std::size_t> piece_of(0, pieces.size() - 1);
  // Used only when surrogates are asked for: about one piece in sixteen is then a pair.
  std::uniform_int_distribution<int> one_in(0, 15);
  std::u16string text;
  // Length is in units and is tested before each piece, so a two-unit piece can take the text one
  // unit past it, for example to 41 when 40 was drawn.
  const std::size_t length = length_of(rng);
  while (text.size() < length) {
    if (with_surrogates && one_in(rng) == 0) {
      text += u"\U0001F600";
    } else {
      text += pieces[piece_of(rng)];
    }
  }
  return text;
}

TEST(Rewrap, MatchesLiteralInPlaceEditsOnRandomTexts) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> lenmoji_of(1, 8);
  for (int round = 0; round < 200000; ++round) {
    const std::u16string in = random_text(rng, 40, false);
    const int lenmoji = lenmoji_of(rng);
    // Odd rounds cut blanks and even ones do not, so each variant gets half of the rounds.
    const int csw = (round & 1) ? 3 : 0;
    const std::u16string out =
        mojisuu_henkan_sub(in, static_cast<std::int16_t>(lenmoji), static_cast<std::int16_t>(csw));
    // ASSERT ends the test at the first mismatch, and the message gives the input, width and
    // switch needed to turn it into a table case.
    ASSERT_EQ(show(out), show(test::literal_rewrap(in, lenmoji, csw)))
        << "in=" << show(in) << " lenmoji=" << lenmoji << " csw=" << csw;
    // Judged from input and output alone, so this can catch a mistake that the routine and the
    // reference share.
    ASSERT_TRUE(test::keeps_rewrap_promises(in, out, lenmoji, csw)) << "lenmoji=" << lenmoji << " csw=" << csw;
  }
}

TEST(Rewrap, KeepsPromisesWithSurrogatePairs) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> lenmoji_of(1, 6);
  for (int round = 0; round < 50000; ++round) {
    // Pairs are allowed here, so there is no comparison with literal_rewrap, which must not be
    // given them; only the promises and whole pairs are checked.
    const std::u16string in = random_text(rng, 60, true);
    const int lenmoji = lenmoji_of(rng);
    const int csw = (round & 1) ? 3 : 0;
    const std::u16string out =
        mojisuu_henkan_sub(in, static_cast<std::int16_t>(lenmoji), static_cast<std::int16_t>(csw));
    ASSERT_TRUE(test::keeps_rewrap_promises(in, out, lenmoji, csw)) << "lenmoji=" << lenmoji << " csw=" << csw;
    ASSERT_FALSE(test::has_broken_surrogate_pair(out)) << show(in) << " -> " << show(out);
  }
}

// Long uniform texts: one line without a break, only blanks, only line breaks, only characters that
// keep a break, and long mixed lines, checked against the literal edits.
TEST(Rewrap, UniformTextsMatchLiteralEdits) {
  // The unit is repeated until the text has at least 3000 units. The reference edits in the middle
  // of the string, so its time grows with the square of that length.
  struct Shape {
    const char* name;
    std::u16string unit;
  };
  const Shape shapes[] = {
      {"one long line", u"あいうえおかきくけこabcde"},
      {"only half-width spaces", u" "},
      {"only full-width spaces", u"\u3000"},
      {"only tabs", u"\t"},
      {"only line breaks", u"\r\n"},
      {"only full stops", u"。"},
      {"only opening brackets", u"「"},
      {"full stop and break", u"。\r\n"},
      {"blank and break", u" \r\n"},
      {"half and full width", u"aあｱ　"},
  };
  for (const Shape& shape : shapes) {
    std::u16string in;
    while (in.size() < 3000) in += shape.unit;
    // Width 1 is the tightest case: two columns hold a single full-width character, so nearly
    // every step of a full-width text has to break.
    for (int lenmoji : {1, 2, 3, 38}) {
      for (int csw : {0, 3}) {
        const std::u16string out =
            mojisuu_henkan_sub(in, static_cast<std::int16_t>(lenmoji), static_cast<std::int16_t>(csw));
        EXPECT_EQ(out, test::literal_rewrap(in, lenmoji, csw))
            << shape.name << " lenmoji=" << lenmoji << " csw=" << csw;
        EXPECT_TRUE(test::keeps_rewrap_promises(in, out, lenmoji, csw)) << shape.name;
      }
    }
  }
}

}  // namespace
}  // namespace kel
