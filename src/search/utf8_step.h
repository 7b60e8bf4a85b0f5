#pragma once
// The decoding of stored UTF-8 that the folding uses, one character at a time, for the code that
// must see the same characters (the folded find, the exact characters of the word index).

#include <cstdint>

namespace kel::search {

// One character as fold_AppendUtf8 decodes it: one UTF-16 unit (two for a four-byte character)
// and the bytes it takes; a malformed byte is U+FFFD alone, a malformed sequence of the right
// shape (overlong, surrogate, beyond U+10FFFF) is one U+FFFD.
struct Utf8Step {
  char16_t unit[2];
  int units;
  int bytes;
};

inline bool utf8_IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

inline Utf8Step utf8_Step(const unsigned char* p, const unsigned char* end) {
  const unsigned char b = *p;
  if (b < 0x80) return {{b, 0}, 1, 1};
  if (b >= 0xC2 && b < 0xE0 && end - p >= 2 && utf8_IsContinuation(p[1]))
    return {{static_cast<char16_t>(((b & 0x1F) << 6) | (p[1] & 0x3F)), 0}, 1, 2};
  if (b >= 0xE0 && b < 0xF0 && end - p >= 3 && utf8_IsContinuation(p[1]) && utf8_IsContinuation(p[2])) {
    const std::uint32_t c = ((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    if (c < 0x800 || (c >= 0xD800 && c < 0xE000)) return {{0xFFFD, 0}, 1, 3};
    return {{static_cast<char16_t>(c), 0}, 1, 3};
  }
  if (b >= 0xF0 && b < 0xF5 && end - p >= 4 && utf8_IsContinuation(p[1]) && utf8_IsContinuation(p[2]) &&
      utf8_IsContinuation(p[3])) {
    const std::uint32_t c = ((b & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    if (c < 0x10000 || c > 0x10FFFF) return {{0xFFFD, 0}, 1, 4};
    return {{static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
             static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))},
            2,
            4};
  }
  return {{0xFFFD, 0}, 1, 1};
}

}  // namespace kel::search
