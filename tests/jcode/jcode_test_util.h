#pragma once
// Helpers for the jcode tests: texts written as Shift JIS bytes, and readable byte dumps.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "jcode/cp932.h"

namespace kel::test {

// The text that Shift JIS bytes decode to.
inline std::u16string sj(std::string_view bytes) { return cp932::decode(bytes); }

// Hex dump with printable ASCII shown as itself, for failure messages.
inline std::string dump(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b >= 0x21 && b <= 0x7E && b != '\\') {
      out.push_back(static_cast<char>(b));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    }
  }
  return out;
}

inline std::string dump(std::u16string_view text) { return dump(cp932::encode(text)); }

// One named row of a conversion table: Shift JIS bytes in, Shift JIS bytes expected.
struct Row {
  const char* name;
  std::string_view in;
  std::string_view expected;
};

// Runs every row through `convert` and compares the bytes the command line would write.
template <std::size_t N>
void check_rows(const Row (&rows)[N], std::u16string (*convert)(std::u16string_view)) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(dump(cp932::encode(convert(sj(row.in)))), dump(row.expected));
  }
}

}  // namespace kel::test
