#pragma once
// Conversion between 7-bit JIS text (ISO-2022-JP style mail text: JIS X 0208 pairs switched in
// and out by escape sequences, JIS X 0201 Roman and katakana, possibly quoted-printable encoded)
// and Shift JIS text.
//
// Text is the project's text model (jcode/cp932.h): one UTF-16 unit per Shift JIS character.
// "The character with code c" and "the low byte of a character" go through the CP932 mapping.
// Positions in this interface count characters from 1. All functions are pure, run in linear time
// and never fail: bad input gives odd text, never an error.
//
// Escape sequences recognised by conv_JisToSjis (plain form with ESC = 0x1B, and the
// quoted-printable form with ESC written "=1B", upper-case B only):
//   ESC ( I  "=1B(I"  -> kana   (conv_KanaRunToSjis)
//   ESC $ B  "=1B$B"  -> kanji  (conv_JisRunToSjis)
//   ESC $ @  "=1B$@"  -> kanji
//   ESC ( J  "=1B(J"  -> roman  (copied unchanged)
//   ESC ( B  "=1B(B"  -> roman
// The sequences never reach the output. Text before the first sequence is copied unchanged, and
// so is all text after the last recognised sequence, whatever mode that sequence selected.

#include <cstddef>
#include <string>
#include <string_view>

namespace kel {

// Escape-driven conversion of a whole JIS text to Shift JIS. An "=" or ESC that does not start a
// recognised sequence stays in the text (as does "=3D" outside a kanji run); a soft line break
// ("=" CR LF) inside a recognised sequence is consumed with it.
std::u16string conv_JisToSjis(std::u16string_view text);

// conv_JisToSjis, appending the result to `out` (for callers that build one text from many parts).
void append_JisToSjis(std::u16string& out, std::u16string_view text);

// The Shift JIS bytes of conv_JisToSjis over the text that `bytes` decode to, appended to `out`:
// exactly cp932::encode(conv_JisToSjis(cp932::decode(bytes))). 7-bit input, as ISO-2022-JP files
// are, is converted on the bytes directly, about twice as fast; other input goes through the
// characters.
void append_JisToSjisBytes(std::string& out, std::string_view bytes);

// Converts a bare run of JIS X 0208 pairs (the text between "enter kanji" and "leave kanji") to
// Shift JIS, two characters at a time:
//  - quoted-printable artefacts are taken out of a pair first: "=" CR LF is skipped and "=3D"
//    stands for the JIS byte "=";
//  - a CR as the first character of a pair is written as CR and the character after it (normally
//    LF) is dropped;
//  - a pair whose first byte is 0x99 or higher gives the substitute "＊" (Shift JIS 0x8196);
//  - a single character left at the end is copied unchanged; a one-character text is converted as
//    a pair whose second byte is 0.
// Bytes are the characters' low bytes; the arithmetic is applied to every pair without a range
// check, so out-of-range pairs give odd characters. An empty text gives an empty text.
std::u16string conv_JisRunToSjis(std::u16string_view run);

// Converts a run of 7-bit JIS X 0201 katakana to half-width katakana: a character whose low byte
// is 0x21-0x5F becomes the single-byte character low byte + 0x80; every other character (CR and
// LF included) is dropped.
std::u16string conv_KanaRunToSjis(std::u16string_view run);

// Shift JIS to JIS: each run of double-byte characters is written as JIS X 0208 pairs between
// ESC $ B and ESC ( J; single-byte characters (half-width katakana included, as 8-bit bytes) are
// copied unchanged. Lead bytes 0xF0-0xFC give first bytes above 0x7E (no range check).
std::u16string conv_SjisToJis(std::u16string_view text);

// Result of read_EscapeChars.
struct EscapeChars {
  std::u16string chars;     // the characters read (fewer than asked for at the end of the text)
  std::size_t skipped = 0;  // characters of soft line breaks passed over (a multiple of 3)
};

// Reads up to `count` characters from `position` (1-based), passing over a soft line break
// ("=" followed by CR LF) where one stands in place of a character (once per character read).
// Positions outside the text give no character.
EscapeChars read_EscapeChars(std::u16string_view text, std::size_t position, std::size_t count);

}  // namespace kel
