#pragma once
// Re-wrapping a text to a number of characters per line with Japanese line-break rules.
//
// Columns: a character whose Shift JIS code has two bytes (kanji, kana, full-width letters and
// punctuation, the full-width space) takes 2 columns; every other character (ASCII, half-width
// katakana, "｡", and characters outside Shift JIS) takes 1. A line holds at most 2 * lenmoji
// columns.
//
// The text is walked once from the start with a column counter. For each character:
//  1. csw 3 only: tabs, half-width and full-width spaces are deleted, except the last character of
//     the text.
//  2. A CR LF pair is joined (deleted) when text precedes it, at least two characters follow it and
//     the character before it is none of "。", "｡", "」". The character that followed the pair is
//     then taken as it stands: step 1 and step 2 are not applied to it.
//  3. The character is counted; CR or LF resets the counter to 0.
//  4. When the character does not fit (counter > 2 * lenmoji), CR LF goes before it and it is taken
//     again on the new line (steps 1 and 2 included). When it fills the line exactly, CR LF goes
//     after it unless it is the last character or a CR follows it.
//
// A line that starts with "添付ファイル:" (the attachment list at a body's end) is never joined: the
// breaks before and after it stay, so such lines stay one per line.
//
// So lines ending in "。", "｡" or "」" keep their breaks, other breaks are joined, one blank line
// collapses into a single break, a break is never added after the last character and never in front
// of an existing CR.
//
// Text beyond plain CR LF lines of Shift JIS characters:
//  - Only a CR directly followed by LF is joined. A lone CR stays (joining it would delete the
//    character after it) and, like a lone LF, ends the line for the count.
//  - A UTF-16 surrogate pair (a character outside Shift JIS, e.g. from UTF-8 input) is one
//    character of 1 column and is never split by a break.
//  - lenmoji below 1 cannot be honoured (no character would fit): the text comes back unchanged.
//    lenmoji 1 works by the same rules. The width is computed without 16-bit overflow.
//
// Runs in one pass, linear in the length of the text, on any input.

#include <cstdint>
#include <string>
#include <string_view>

namespace kel {

// Values of `csw`.
inline constexpr std::int16_t kRewrapPlain = 0;
inline constexpr std::int16_t kRewrapCutBlanks = 3;  // also delete tabs, spaces and full-width spaces

// `tmp` re-wrapped to `lenmoji` full-width characters (2 * lenmoji columns) per line; `csw` is
// kRewrapPlain or kRewrapCutBlanks (any other value acts as kRewrapPlain). Line breaks are CR LF.
// An empty text gives an empty text. Never fails.
std::u16string mojisuu_henkan_sub(std::u16string_view tmp, std::int16_t lenmoji, std::int16_t csw);

}  // namespace kel
