/*
 * Fills both tables on the first call, which the language runs once even with several threads, and
 * keeps them until the program ends.
 */
#include "jcode/code_tables.h"

#include <string>

#include "jcode/cp932.h"

namespace kel::jcode_detail {

const CodeTables& code_tables() {
  static const CodeTables* tables = [] {
    auto* t = new CodeTables();
    for (unsigned c = 0; c < 65536; ++c) t->low_byte[c] = cp932::low_byte(static_cast<char16_t>(c));
    for (unsigned b = 0; b < 256; ++b) t->byte_char[b] = cp932::char_of_byte(static_cast<std::uint8_t>(b));
    return t;
  }();
  return *tables;
}

}  // namespace kel::jcode_detail
