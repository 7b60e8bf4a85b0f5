/*
 * Compares UTF-16 text unit by unit through one folding function, so equality, search and suffix
 * tests agree on which letters match.
 */
#include "jcode/ignore_case.h"

namespace kel {

char16_t fold_case(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
  if (c < 0x80) return c;
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 0x20);                 // full-width Latin
  if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) return static_cast<char16_t>(c + 0x20);  // Greek
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 0x20);                 // Cyrillic
  // These small letters lie 0x50 higher, not 0x20: 0x0401 becomes 0x0451.
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 0x50);                 // Cyrillic Ё and kin
  // 0xD7 is the multiplication sign; adding 0x20 would make it match the division sign, 0xF7.
  if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return static_cast<char16_t>(c + 0x20);  // Latin-1
  return c;
}

bool equal_IgnoringCase(std::u16string_view a, std::u16string_view b) {
  // Folding turns one unit into exactly one, so texts of different lengths cannot match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold_case(a[i]) != fold_case(b[i])) return false;
  }
  return true;
}

std::size_t find_IgnoringCase(std::u16string_view text, std::u16string_view needle) {
  if (needle.empty()) return 0;
  if (needle.size() > text.size()) return std::u16string_view::npos;
  for (std::size_t start = 0; start + needle.size() <= text.size(); ++start) {
    if (equal_IgnoringCase(text.substr(start, needle.size()), needle)) return start;
  }
  return std::u16string_view::npos;
}

bool ends_with_IgnoringCase(std::u16string_view text, std::u16string_view suffix) {
  // The size test must come first: for a longer suffix the subtraction would wrap and substr would
  // throw.
  return text.size() >= suffix.size() && equal_IgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace kel
