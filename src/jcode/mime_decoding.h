#pragma once
// MIME transfer decodings of mail text: Base64, and MIME encoded words whose payload is
// ISO-2022-JP text in Base64.
//
// Only the exact prefixes "=?iso-2022-jp?B?" and "=?ISO-2022-JP?B?" with the suffix "?=" are
// recognised; other charsets, other spellings of the name and the Q encoding stay as written.
// There is no general quoted-printable decoder: the parts of it that mail text needs (soft line
// breaks and "=3D" in kanji runs, "=1B" in escape sequences) are handled by conv_JisToSjis.
//
// Text is the project's text model (jcode/cp932.h); a decoded byte becomes the single-byte
// character with that code. Positions count characters from 1. Nothing here fails.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kel {

// Decodes Base64 text. Only the first length / 4 * 4 characters are used (a remainder of 1-3
// characters is ignored); a character outside the alphabet ("=", CR, LF and blanks included)
// counts as 0 but still takes its place in its group of four. Decoded bytes that are 0 are dropped,
// which is how the padding disappears (and a NUL byte in the data with it).
std::u16string decode_Base64(std::u16string_view base64);

// decode_Base64, appending the bytes to `out`.
void append_Base64Decoded(std::u16string& out, std::u16string_view base64);

// The character-at-a-time Base64 encoder. Its phase (0-3) starts at 0 and goes back to 0 when an
// encoding has produced its last character, so every encoding that runs to its end leaves the
// encoder ready for the next one.
class Base64Encoder {
 public:
  // Gives the next output character for the bytes of `text` (its first `length` characters, each
  // counted by the low byte of its code): one alphabet character, "=" (padding) or an empty text
  // once the data and its padding are used up (and on every call after that). `position` is
  // 1-based, held by the caller and advanced by the call.
  std::u16string next_Base64Char(std::u16string_view text, std::size_t length, std::size_t& position);

  // The same as one character; 0 stands for the empty text.
  char16_t next_char(std::u16string_view text, std::size_t length, std::size_t& position);

  std::uint16_t base64Phase() const { return base64Phase_; }

 private:
  std::uint16_t base64Phase_ = 0;
};

// Encodes a Shift JIS text as one encoded word "=?iso-2022-jp?B?...?=": the text goes through
// conv_SjisToJis (half-width katakana stay 8-bit bytes) and then Base64. Always one word on one
// line, however long; an empty text gives "=?iso-2022-jp?B??=".
std::u16string make_EncodedWord(std::u16string_view text);

// Replaces each encoded word of `text` by its decoded Shift JIS text (payload through
// decode_Base64, then conv_JisToSjis); everything else is copied unchanged, including what lies
// between adjacent words. A word ends at the end of its line at the latest: a prefix without "?="
// before the next CR or LF (or the end of the text) is no word and stays as written, so a broken
// header never swallows the lines after it. The lower-case prefix
// is looked for first: the upper-case prefix is used only when no lower-case one follows, so an
// upper-case word that lies before a later lower-case word stays undecoded.
std::u16string decode_EncodedWords(std::u16string_view text);

}  // namespace kel
