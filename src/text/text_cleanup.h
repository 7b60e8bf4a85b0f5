#pragma once
// Small cleaning routines for field values cut from a mail: unfolding header lines and trimming
// blanks. Both take a text and give a new one; neither fails.

#include <string>
#include <string_view>

namespace kel {

// Deletes every CR LF pair and every tab; a lone CR or a lone LF stays. Pairs are those of the
// given text: a CR and an LF that only meet because a tab between them was deleted stay (the text
// is not rescanned). "a\r\n\tb" gives "ab", "a\r\n b" gives "a b".
std::u16string remove_LineBreaks(std::u16string_view text);

// Sides for trim_Blanks: a bit mask.
inline constexpr int kTrimStart = 1;
inline constexpr int kTrimEnd = 2;
inline constexpr int kTrimBoth = kTrimStart | kTrimEnd;

// The text without its blanks at the start (bit kTrimStart of `sides`) and/or at the end (bit
// kTrimEnd); other bits are ignored. A blank is a character whose Shift JIS code is 0x20 or less
// (space, tab, CR, LF and the other control characters) or the full-width space U+3000 (0x8140).
std::u16string trim_Blanks(std::u16string_view text, int sides);

}  // namespace kel
