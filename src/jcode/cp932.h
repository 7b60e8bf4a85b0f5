#pragma once
// The text model: text in memory is UTF-16 (std::u16string), one unit per Shift JIS character.
// Shift JIS codes come from the Windows-31J (CP932) table. The mapping is lossless for any byte
// sequence: pairs that CP932 leaves unassigned and stray bytes decode to characters of a reserved
// private-use range (U+F000-U+F78B) that encode back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kel::cp932 {

// Shift JIS code of a character: the byte for single-byte characters, lead * 256 + trail for
// double-byte ones. A character outside CP932 gets the code of "?" (0x3F), as Windows does.
std::uint16_t code_of(char16_t c);

// Appends the character with Shift JIS code `code`: one single-byte character when code < 256,
// otherwise the characters the bytes lead = code / 256, trail = code % 256 decode to (one
// character for a valid pair, two when the pair is not a double-byte character).
void append_code(std::u16string& out, std::uint16_t code);

// The character with a single-byte code (always exactly one character).
char16_t char_of_byte(std::uint8_t byte);

// Last byte of a character's code: the byte itself, or the trail byte of a double-byte character.
inline std::uint8_t low_byte(char16_t c) { return static_cast<std::uint8_t>(code_of(c) & 0xFF); }

// True when the character's code has two bytes.
inline bool is_double_byte(char16_t c) { return code_of(c) > 0xFF; }

// Length of a text in Shift JIS bytes.
std::size_t byte_length(std::u16string_view text);

// Bytes to text, losslessly.
std::u16string decode(std::string_view bytes);

// Text to bytes. Decoding the result gives the text back for every text that `decode` made
// (NEC/IBM duplicate codes come back as their canonical code).
std::string encode(std::u16string_view text);

bool is_lead_byte(std::uint8_t b);
bool is_trail_byte(std::uint8_t b);

}  // namespace kel::cp932
