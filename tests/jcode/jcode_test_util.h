#pragma once
// Helpers for the jcode tests: texts written as Shift JIS bytes, and readable byte dumps.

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

}  // namespace kel::test
