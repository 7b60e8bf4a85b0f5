#pragma once
// Lookup tables derived once from the CP932 mapping (jcode/cp932.h) for the inner loops of the
// conversions: the same answers as cp932::low_byte and cp932::char_of_byte,
// without a call per character.

#include <cstdint>

namespace kel::jcode_detail {

struct CodeTables {
  std::uint8_t low_byte[65536];  // cp932::low_byte of every character
  char16_t byte_char[256];       // cp932::char_of_byte of every byte
};

const CodeTables& code_tables();

}  // namespace kel::jcode_detail
