#include <gtest/gtest.h>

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
      {u"ΑΒΓ漢字", u"ΑΒΓ漢字"},            // other letters and kanji stay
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
