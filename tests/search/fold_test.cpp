#include <gtest/gtest.h>

#include <vector>

#include "jcode/utf8.h"
#include "search/fold.h"

namespace kel::search {
namespace {

struct FoldCase {
  std::u16string text;
  std::u16string folded;
};

TEST(FoldText, FoldsCaseWidthAndKana) {
  const FoldCase cases[] = {
      {u"ABC xyz", u"abc xyz"},        // ASCII case
      {u"ＡＢＣｘｙｚ", u"abcxyz"},    // full-width Latin: width and case
      {u"１２３！＃＼", u"123!#\\"},   // full-width digits and signs
      {u"a\u3000b", u"a b"},           // ideographic space
      {u"ｶﾀｶﾅ", u"カタカナ"},          // half-width katakana
      {u"ｶﾞｷﾞﾊﾟﾎﾟｳﾞ", u"ガギパポヴ"},  // voiced and semi-voiced marks join
      {u"ひらがな", u"ヒラガナ"},      // hiragana become katakana
      {u"ぁゖゝゞ", u"ァヶヽヾ"},
      {u"が", u"ガ"},
      {u"か\u3099", u"ガ"},                // combining voiced mark
      {u"ｱﾞ", u"ア゛"},                    // a kana without a voiced form keeps the mark
      {u"ﾞｶ", u"゛カ"},                    // a mark without a kana before it
      {u"｡｢｣､･ｰ", u"。「」、・ー"},        // half-width punctuation and the long vowel mark
      {u"￥￠￡", u"\u00A5\u00A2\u00A3"},  // full-width signs
      {u"Über ÀÉÎÕÇ", u"über àéîõç"},      // accented Latin
      {u"ΣΟΦΙΑ ς", u"σοφια σ"},            // Greek, the final sigma too
      {u"МОСКВА Ёж", u"москва ёж"},        // Cyrillic
      {u"\u212A\u2126\u017F", u"kωs"},     // Kelvin, Ohm, long s: the letters they stand for
      {u"Ｕ\u00DF漢字", u"u\u00DF漢字"},   // ß has no simple folding; kanji stay
      {u"", u""},
  };
  for (const FoldCase& c : cases) {
    EXPECT_EQ(fold_Text(c.text), c.folded) << utf8::from_utf16(c.text);
    std::u16string from_utf8;
    fold_AppendUtf8(utf8::from_utf16(c.text), from_utf8);
    EXPECT_EQ(from_utf8, c.folded) << utf8::from_utf16(c.text);
  }
}

TEST(FoldText, EqualFormsFoldAlike) {
  const std::pair<std::u16string, std::u16string> same[] = {
      {u"Abc", u"aBC"}, {u"ａｂｃ", u"ABC"}, {u"ﾃｽﾄ", u"てすと"}, {u"ﾃﾞｰﾀ", u"データ"}, {u"パソコン", u"ﾊﾟｿｺﾝ"},
  };
  for (const auto& [a, b] : same) EXPECT_EQ(fold_Text(a), fold_Text(b)) << utf8::from_utf16(a);
  EXPECT_NE(fold_Text(u"カ"), fold_Text(u"ガ"));
  EXPECT_NE(fold_Text(u"ハ"), fold_Text(u"パ"));
}

// The characters that one Shift JIS code reaches under two code points fold together in both
// modes; the exact search folds nothing else.
TEST(FoldText, TwinsFoldTogetherInBothModes) {
  const struct {
    std::u16string a, b;
    bool folded_equal, exact_equal;
  } cases[] = {
      {u"〜", u"～", true, true},
      {u"−", u"－", true, true},
      {u"‖", u"∥", true, true},
      {u"—", u"―", true, true},
      {u"¢", u"￠", true, true},
      {u"£", u"￡", true, true},
      {u"¬", u"￢", true, true},
      {u"~", u"〜", true, false},
      {u"-", u"−", true, false},
      {u"A", u"a", true, false},
      {u"ア", u"あ", true, false},
      {u"ü", u"Ü", true, false},
      {u"〜", u"-", false, false},
      {u"—", u"−", false, false},
      {u"‖", u"|", false, false},
      {u"1〜3", u"1～3", true, true},
      {u"\U0001F600", u"\U0001F600", true, true},
  };
  for (const auto& c : cases) {
    const std::string shown = utf8::from_utf16(c.a + u" " + c.b);
    EXPECT_EQ(fold_Text(c.a) == fold_Text(c.b), c.folded_equal) << shown;
    EXPECT_EQ(fold_TwinText(c.a) == fold_TwinText(c.b), c.exact_equal) << shown;
    std::string a_bytes, b_bytes;
    fold_TwinsUtf8(utf8::from_utf16(c.a), a_bytes);
    fold_TwinsUtf8(utf8::from_utf16(c.b), b_bytes);
    EXPECT_EQ(a_bytes == b_bytes, c.exact_equal) << shown;
    EXPECT_EQ(a_bytes, utf8::from_utf16(fold_TwinText(c.a))) << shown;
  }
  // Bytes that are no character stay as they are.
  std::string out;
  fold_TwinsUtf8(std::string("\xff\xe3\x80\x9c\xe3\x80", 6), out);
  EXPECT_EQ(out, std::string("\xff\xef\xbd\x9e\xe3\x80", 6));
}

// One character folds to one; a folded character folds to itself; the exact search's folding is
// part of the case-insensitive one.
TEST(FoldText, FoldingIsSettledAndNeverLonger) {
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    const char16_t ch = static_cast<char16_t>(c);
    const char16_t f = fold_Char(ch);
    ASSERT_EQ(fold_Char(f), f) << std::hex << static_cast<unsigned>(c);
    ASSERT_EQ(fold_Char(fold_Twin(ch)), f) << std::hex << static_cast<unsigned>(c);
    ASSERT_EQ(fold_Twin(fold_Twin(ch)), fold_Twin(ch)) << std::hex << static_cast<unsigned>(c);
    ASSERT_FALSE(f >= 0xD800 && f < 0xE000) << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_EQ(fold_Text(u"\U00010400"), u"\U00010400");  // four-byte characters stay as they are
}

// fold_Stable by its definition, counted here from the folding: the character folds to itself,
// nothing else folds to it, and no voiced mark joins it or is it.
TEST(FoldText, StableCharactersAreThoseNothingElseFoldsTo) {
  std::vector<int> count(0x10000, 0);
  for (char32_t c = 0; c < 0x10000; ++c) ++count[fold_Char(static_cast<char16_t>(c))];
  for (char32_t c = 0; c < 0x10000; ++c) {
    const char16_t ch = static_cast<char16_t>(c);
    if (fold_Stable(ch)) {
      ASSERT_EQ(fold_Char(ch), ch) << std::hex << static_cast<unsigned>(c);
      ASSERT_EQ(count[ch], 1) << std::hex << static_cast<unsigned>(c);
      ASSERT_FALSE(has_Twin(ch)) << std::hex << static_cast<unsigned>(c);
    }
  }
  for (char16_t c : std::u16string(u"kσüжω‖—¢〜～−－"))
    EXPECT_FALSE(fold_Stable(c)) << std::hex << static_cast<unsigned>(c);
  for (char16_t c : std::u16string(u"漢字会議")) EXPECT_TRUE(fold_Stable(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(FoldText, MalformedUtf8BecomesReplacementCharacter) {
  std::u16string out;
  fold_AppendUtf8(std::string("a\xff\xe3\x81", 4), out);
  EXPECT_EQ(out, u"a\uFFFD\uFFFD\uFFFD");
}

TEST(FoldText, SingleCharactersFoldAsInText) {
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    const char16_t ch = static_cast<char16_t>(c);
    if (ch == 0x3099 || ch == 0x309A) continue;
    ASSERT_EQ(fold_Text(std::u16string(1, ch)), std::u16string(1, fold_Char(ch)))
        << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace kel::search
