#include "jcode/code_tables.h"

#include <string>

#include "jcode/cp932.h"

namespace kel::jcode_detail {

const CodeTables& code_tables() {
  static const CodeTables* tables = [] {
    auto* t = new CodeTables();
    for (unsigned c = 0; c < 65536; ++c) t->low_byte[c] = cp932::low_byte(static_cast<char16_t>(c));
    for (unsigned b = 0; b < 256; ++b) t->byte_char[b] = cp932::char_of_byte(static_cast<std::uint8_t>(b));
    std::u16string chars;
    for (unsigned code = 256; code < 65536; ++code) {
      chars.clear();
      cp932::append_code(chars, static_cast<std::uint16_t>(code));
      t->pair_char[code] = chars.size() == 1 ? chars[0] : char16_t{0};
    }
    return t;
  }();
  return *tables;
}

}  // namespace kel::jcode_detail
