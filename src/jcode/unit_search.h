#pragma once
// Forward searches in UTF-16 text (and bytes) for the conversions: the next ESC or "=" (sixteen bytes
// at a time), and the encoded-word prefixes and suffix (Horspool's method). Positions are 0-based here;
// kNotFound when there is none.

#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kel::jcode_detail {

constexpr std::size_t kNotFound = std::u16string_view::npos;

// Index of the first unit equal to `a` or `b` at or after `from`, or kNotFound. Units are UTF-16
// characters (char16_t) or bytes (char); sixteen bytes are compared at a time.
template <typename T>
std::size_t find_either_unit(std::basic_string_view<T> text, T a, T b, std::size_t from) {
  static_assert(sizeof(T) == 1 || sizeof(T) == 2);
  const std::size_t n = text.size();
  if (from >= n) return kNotFound;
  const T* data = text.data();
  std::size_t i = from;
#if defined(__SSE2__)
  constexpr std::size_t kPerBlock = 16 / sizeof(T);
  const auto equal = [](__m128i block, __m128i needle) {
    return sizeof(T) == 1 ? _mm_cmpeq_epi8(block, needle) : _mm_cmpeq_epi16(block, needle);
  };
  const __m128i needle_a = sizeof(T) == 1 ? _mm_set1_epi8(static_cast<char>(a)) : _mm_set1_epi16(static_cast<short>(a));
  const __m128i needle_b = sizeof(T) == 1 ? _mm_set1_epi8(static_cast<char>(b)) : _mm_set1_epi16(static_cast<short>(b));
  for (; i + kPerBlock <= n; i += kPerBlock) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const int mask = _mm_movemask_epi8(_mm_or_si128(equal(block, needle_a), equal(block, needle_b)));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / sizeof(T);
  }
#endif
  for (; i < n; ++i) {
    if (data[i] == a || data[i] == b) return i;
  }
  return kNotFound;
}

// Finds an ASCII pattern (Horspool's method): the window moves on by the distance that brings the
// pattern's last occurrence of the window's last unit under it, so texts that repeat the
// pattern's first character ("=" for "=?iso-2022-jp?B?") are passed in long steps.
class AsciiPatternFinder {
 public:
  constexpr explicit AsciiPatternFinder(std::u16string_view pattern) : pattern_(pattern) {
    for (auto& s : shift_) s = static_cast<unsigned char>(pattern.size());
    for (std::size_t k = 0; k + 1 < pattern.size(); ++k) {
      shift_[pattern[k] & 0x7F] = static_cast<unsigned char>(pattern.size() - 1 - k);
    }
  }

  // Index of the first occurrence at or after `from`, or kNotFound.
  std::size_t find(std::u16string_view text, std::size_t from) const {
    const std::size_t m = pattern_.size();
    if (text.size() < m) return kNotFound;
    const char16_t last = pattern_[m - 1];
    const char16_t* data = text.data();
    for (std::size_t i = from; i <= text.size() - m;) {
      const char16_t c = data[i + m - 1];
      if (c == last && text.substr(i, m - 1) == pattern_.substr(0, m - 1)) return i;
      i += c < 0x80 ? shift_[c] : m;
    }
    return kNotFound;
  }

 private:
  std::u16string_view pattern_;  // ASCII only, 1-255 units
  unsigned char shift_[128] = {};
};

}  // namespace kel::jcode_detail
