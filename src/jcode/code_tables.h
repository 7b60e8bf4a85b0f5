#pragma once
// Lookup tables derived once from the CP932 mapping (jcode/cp932.h) for the inner loops of the
// conversions: the same answers as cp932::low_byte, cp932::char_of_byte and cp932::append_code,
// without a call per character.

#include <cstdint>

namespace kel::jcode_detail {

struct CodeTables {
  std::uint8_t low_byte[65536];  // cp932::low_byte of every character
  char16_t byte_char[256];       // cp932::char_of_byte of every byte
  char16_t pair_char[65536];     // the character of a double-byte code, 0 when the code is no CP932 pair
};

const CodeTables& code_tables();

// Appends the character with Shift JIS code `code` at `w`, as cp932::append_code does (one character,
// or the two single-byte characters of its bytes when the code is no CP932 pair); returns the end.
inline char16_t* write_code(const CodeTables& t, std::uint16_t code, char16_t* w) {
  if (code < 256) {
    *w++ = t.byte_char[code];
  } else if (const char16_t c = t.pair_char[code]; c != 0) {
    *w++ = c;
  } else {
    *w++ = t.byte_char[code >> 8];
    *w++ = t.byte_char[code & 0xFF];
  }
  return w;
}

}  // namespace kel::jcode_detail
