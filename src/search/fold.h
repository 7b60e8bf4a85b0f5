#pragma once
// The comparison of the case-insensitive search: two texts are equal when their folded forms are.
// Folding makes one form of
//   - letter case, in every script that has it: the common and simple case foldings of the
//     Unicode data (case_fold_table.inc, made by tools/gen_case_fold_table.py), one character to
//     one ("Über" -> "über", Greek, Cyrillic, full-width Latin through ASCII);
//   - character width: full-width ASCII forms (U+FF01..FF5E) and the ideographic space become
//     ASCII; the full-width signs U+FFE0..FFE6 and the half-width forms U+FFE8..FFEE become their
//     ordinary forms; half-width katakana and punctuation become full-width, and a half-width
//     kana followed by its voiced or semi-voiced mark (ﾞ ﾟ, or the combining U+3099 / U+309A)
//     becomes the one voiced kana (ｶﾞ -> ガ, ﾊﾟ -> パ);
//   - kana: hiragana become katakana (ぁ..ゖ, ゝ ゞ);
//   - twins: the characters that one Shift JIS code reaches under two code points (〜 ～, − －,
//     ‖ ∥, — ―, ¢ ￠, £ ￡, ¬ ￢), so that a mail read as UTF-8 and the same mail read as
//     ISO-2022-JP hold the same text. The exact search folds these and nothing else (fold_Twin).
// Characters beyond U+FFFF (surrogate pairs) stay as they are.
// Every other character stays itself, so folding never merges two characters that a person would
// tell apart on any other ground. A folded text is never longer than the text.

#include <string>
#include <string_view>

namespace kel::search {

// The folded form of one character alone (no voiced-mark joining).
char16_t fold_Char(char16_t c);

// The exact search's folding: the one form of a twin, every other character itself.
char16_t fold_Twin(char16_t c);
// The other character of a twin, or 0 for a character that is none.
char16_t twin_Of(char16_t c);
// Whether the character is one of the twins.
bool has_Twin(char16_t c);
std::u16string fold_TwinText(std::u16string_view text);
// Stored UTF-8 with each twin written as its one form into `out`; every other byte, malformed ones
// included, is copied as it is.
void fold_TwinsUtf8(std::string_view utf8, std::string& out);

// A voiced mark (ﾞ, U+3099) or semi-voiced mark (ﾟ, U+309A): 1 voiced, 2 semi-voiced, 0 neither.
int fold_MarkKind(char16_t c);
// The voiced (kind 1) or semi-voiced (kind 2) form of a folded character that a mark after it
// joins with, or 0 when the mark stays a character of its own.
char16_t fold_Voiced(char16_t folded, int kind);

// True when an exact occurrence of the character is the same as a folded one: it folds to itself,
// nothing else folds to it (alone or joined with a mark, as ﾜﾞ to ヷ), and it neither takes nor is a
// voiced mark (kanji, most signs). Not U+FFFD or a surrogate half, which malformed bytes and
// four-byte characters give.
bool fold_Stable(char16_t c);

// The folded form of a text.
std::u16string fold_Text(std::u16string_view text);
// Appends the folded form of `text` to `out`.
void fold_Append(std::u16string_view text, std::u16string& out);
// Appends the folded form of UTF-8 text (as stored in the data file) to `out`; malformed bytes
// become U+FFFD.
void fold_AppendUtf8(std::string_view utf8, std::u16string& out);

}  // namespace kel::search
