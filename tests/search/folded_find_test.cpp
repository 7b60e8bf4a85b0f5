/*
 * Checks a finder that looks for a folded term in UTF-8 text against the plain way, which folds
 * the whole text and searches the result. The term is folded before the FoldedFinder is built, and
 * usable() is asked before found_in() counts, because the finder turns some terms down.
 * Hand-picked cases come first, then single characters of the 16-bit range, then random texts.
 * folded_text_holds is the reference for the hand-picked and the random ones.
 */
#include "search/folded_find.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "jcode/utf8.h"
#include "search/fold.h"

namespace kel::search {
namespace {

// What the finder must answer: the folded text holds the folded term.
bool folded_text_holds(std::string_view utf8, std::u16string_view folded_term) {
  // This must start empty, since folding appends to it. An empty term would be found in any text,
  // because find answers 0 for it; both callers check usable() first, which is false for such a
  // term.
  std::u16string folded;
  fold_AppendUtf8(utf8, folded);
  return folded.find(folded_term) != std::u16string::npos;
}

struct FindCase {
  const char* name;
  std::string text;  // UTF-8, possibly malformed
  // Written as a user might type it; the loop folds it before use.
  std::u16string term;
  bool found;
};

TEST(FoldedFinder, FindsTheFoldedTermWhereFoldingTheWholeTextWould) {
  // A voiced mark joins the kana before it where a voiced form exists: ｶﾞ folds to the single
  // character ガ, so neither カ nor ゛ is found in it. ア has no such form, so ｱﾞ folds to two
  // characters and each of them is found. Malformed bytes become characters of their own and keep
  // the letters around them apart.
  const FindCase cases[] = {
      {"full-width capitals", "xx ＮＵＦＥ yy", u"nufe", true},
      {"capitals in a word", "Pukiwiki", u"PUKI", true},
      {"hiragana for katakana", "これはてすとです", u"テスト", true},
      {"half-width katakana", "ﾃﾞｰﾀ ﾍﾞｰｽ", u"データ", true},
      {"a mark after the last character makes another kana", "ｶﾞ", u"カ", false},
      {"a mark after the last character that it cannot join", "ｱﾞ", u"ア", true},
      {"a mark that joined the kana before it is no start", "ｶﾞ", u"゛", false},
      {"a mark that stays a character of its own", "ｱﾞ", u"゛", true},
      {"combining mark", "か\u3099き", u"ガキ", true},
      {"full-width kana with a half-width mark", "カﾞ", u"ガ", true},
      {"two marks: the second stays", "ｶﾞﾞ", u"ガ゛", true},
      {"semi-voiced", "ﾊﾟｿｺﾝ", u"パソコン", true},
      {"malformed bytes before the term", "\xe3\x81ﾃｽﾄ", u"テスト", true},
      {"malformed byte inside the term", "te\xffst", u"test", false},
      {"overlong form is a replacement character",
       "a\xe0\x80\x80"
       "b",
       u"ab", false},
      {"four-byte character inside the term",
       "a\xf0\x9f\x98\x80"
       "b",
       fold_Text(u"A\U0001F600B"), true},
      {"kanji alone", "会議室の予約", u"議室", true},
      {"kanji missing", "会議室の予約", u"議会", false},
      {"term at the very end", "abc", u"BC", true},
      {"term longer than the text", "ab", u"abc", false},
      {"empty text", "", u"a", false},
      {"ideographic space", "a\u3000b", u"a b", true},
  };
  for (const FindCase& c : cases) {
    const std::u16string term = fold_Text(c.term);
    FoldedFinder finder(term);
    ASSERT_TRUE(finder.usable()) << c.name;
    EXPECT_EQ(finder.found_in(c.text), c.found) << c.name;
    // The expected answer is held against the reference as well, so that a mistaken row in the
    // table shows up as such.
    EXPECT_EQ(folded_text_holds(c.text, term), c.found) << c.name << " (folding the whole text)";
  }
}

// The finder stops at every character that folds to the term's first one: each character alone
// is found by its folded form (letters of every script, twins, width and kana forms).
TEST(FoldedFinder, FindsEveryCharacterByItsFoldedForm) {
  for (char32_t c = 1; c < 0x10000; ++c) {
    // Surrogates are not characters by themselves, a term that starts with U+FFFD is not usable,
    // and the four voiced and semi-voiced marks left out here depend on the kana before them.
    if ((c >= 0xD800 && c < 0xE000) || c == 0xFFFD || c == 0x3099 || c == 0x309A || c == 0xFF9E || c == 0xFF9F)
      continue;
    const std::u16string ch(1, static_cast<char16_t>(c));
    // The letters around the character make the finder pass over one character first and stop
    // before the end of the text.
    const std::string text = "x" + utf8::from_utf16(ch) + "y";
    const FoldedFinder finder(fold_Text(ch));
    ASSERT_TRUE(finder.usable()) << std::hex << static_cast<unsigned>(c);
    ASSERT_TRUE(finder.found_in(text)) << std::hex << static_cast<unsigned>(c);
  }
  // The literal is split after \x9c because a hex escape takes in all hex digits that follow, and
  // B and E would count as such. The same holds for \x9e before "20" below.
  EXPECT_TRUE(FoldedFinder(fold_Text(u"über"))
                  .found_in("Der \xc3\x9c"
                            "BER"));  // ÜBER
  EXPECT_TRUE(FoldedFinder(fold_Text(u"〜"))
                  .found_in("10\xef\xbd\x9e"
                            "20"));  // ～
  // Folding drops case but keeps accents, so a plain u does not match ü.
  EXPECT_FALSE(FoldedFinder(fold_Text(u"über")).found_in("uber"));
}

TEST(FoldedFinder, LeavesTermsStartingWithWhatMalformedBytesGiveToFolding) {
  // The first unit decides: U+FFFD is refused even with a letter after it, and so is a surrogate,
  // be it the start of a whole pair or a lone second half. A pair further inside a term is
  // accepted, as the four-byte case in the table above shows.
  EXPECT_FALSE(FoldedFinder(u"").usable());
  EXPECT_FALSE(FoldedFinder(u"\uFFFDa").usable());
  EXPECT_FALSE(FoldedFinder(u"\xD83D\xDE00").usable());
  EXPECT_FALSE(FoldedFinder(u"\xDE00").usable());
}

// Random texts built from the pieces where folding is subtle, and terms cut from their folded
// forms or made up: the finder answers as folding the whole text does.
TEST(FoldedFinder, AgreesWithFoldingTheWholeTextOnRandomText) {
  // Joined at random, these put marks after kana that take them, after kana that do not and after
  // Latin letters. Among the byte pieces, \xe3\x81 is a sequence cut short, \xed\xa0\x80 spells a
  // surrogate and \xe0\x80\x80 is overlong, while \xef\xbf\xbd is U+FFFD properly encoded.
  const std::vector<std::string> pieces = {"a",
                                           "A",
                                           "n",
                                           "N",
                                           "z",
                                           "ｎ",
                                           "Ｎ",
                                           "１",
                                           "1",
                                           " ",
                                           "\u3000",
                                           "か",
                                           "カ",
                                           "ｶ",
                                           "ﾞ",
                                           "ﾟ",
                                           "\u3099",
                                           "\u309A",
                                           "゛",
                                           "は",
                                           "ﾊ",
                                           "パ",
                                           "ア",
                                           "ｱ",
                                           "ウ",
                                           "ｳ",
                                           "ヽ",
                                           "ゝ",
                                           "会",
                                           "議",
                                           "ー",
                                           "ｰ",
                                           "\xf0\x9f\x98\x80",
                                           "\xff",
                                           "\xe3\x81",
                                           "\xed\xa0\x80",
                                           "\xe0\x80\x80",
                                           "\xc3\xa9",
                                           "\xef\xbf\xbd",
                                           "￥",
                                           "¥"};
  // The seed is fixed and the standard defines the sequence of mt19937, so a failing round fails
  // again on the next run.
  std::mt19937 random(20261216);
  auto text_of = [&](int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
    return text;
  };
  int found = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string text = text_of(static_cast<int>(random() % 24));
    std::u16string term;
    // Even rounds cut the term from the folded text, so it is known to occur there; odd rounds
    // fold one to three pieces of their own, which may or may not occur.
    if (round % 2 == 0) {
      std::u16string folded;
      fold_AppendUtf8(text, folded);
      // A text of no pieces folds to nothing, and the remainder by zero on the next line would be
      // undefined.
      if (folded.empty()) continue;
      const std::size_t at = random() % folded.size();
      // substr stops at the end of the text, so a cut near it is shorter than drawn but holds at
      // least one unit.
      term = folded.substr(at, 1 + random() % 4);
    } else {
      std::u16string made;
      fold_AppendUtf8(text_of(1 + static_cast<int>(random() % 3)), made);
      term = made;
    }
    FoldedFinder finder(term);
    // A cut may begin with U+FFFD or inside a surrogate pair; such a round is skipped before it is
    // counted.
    if (!finder.usable()) continue;
    const bool expected = folded_text_holds(text, term);
    found += expected ? 1 : 0;
    ASSERT_EQ(finder.found_in(text), expected)
        << "text " << ::testing::PrintToString(text) << " term " << ::testing::PrintToString(utf8::from_utf16(term));
  }
  EXPECT_GT(found, 1000);  // the rounds tried both answers
}

}  // namespace
}  // namespace kel::search
