#pragma once
// Checks of the re-wrap's promises that need no test framework (shared by the unit tests and the
// fuzz target):
//  - characters: apart from CR LF pairs added or deleted (and, for the cut variant, tabs, half-width
//    and full-width spaces deleted), the output holds exactly the input's characters in the same
//    order;
//  - width: every line (a run without CR or LF) holds at most 2 * lenmoji columns, counting 2 for
//    a character with a two-byte Shift JIS code and 1 for any other character (a surrogate pair
//    is one character of 1 column), unless the line holds a single character.

#include <string>
#include <string_view>

#include "jcode/cp932.h"

namespace kel::test {

// The text with the cut blanks deleted (cut variant only) and then every CR LF pair cancelled
// until none is left, as brackets cancel: a CR and an LF that meet once the pairs between them are
// gone cancel too. Two texts that differ only by CR LF pairs added or deleted anywhere (and by cut
// blanks) give the same result.
inline std::u16string without_breaks_and_cut_blanks(std::u16string_view text, bool cut) {
  std::u16string out;
  for (char16_t c : text) {
    if (cut && (c == u'\t' || c == u' ' || c == u'\u3000')) continue;
    if (c == u'\n' && !out.empty() && out.back() == u'\r') {
      out.pop_back();
      continue;
    }
    out.push_back(c);
  }
  return out;
}

inline bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Position (0-based unit index) of a line wider than the limit, or npos.
inline std::size_t first_overlong_line(std::u16string_view text, int lenmoji) {
  const long limit = 2L * lenmoji;
  long columns = 0;
  int characters = 0;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      columns = 0;
      characters = 0;
      line_start = i + 1;
      continue;
    }
    if (is_low_surrogate(c) && i > 0 && is_high_surrogate(text[i - 1])) continue;  // second half of a pair
    columns += cp932::is_double_byte(c) ? 2 : 1;
    ++characters;
    if (columns > limit && characters > 1) return line_start;
  }
  return std::u16string_view::npos;
}

// For texts whose surrogates all come in pairs: true when a high surrogate lost its partner.
inline bool has_broken_surrogate_pair(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_high_surrogate(text[i]) && (i + 1 == text.size() || !is_low_surrogate(text[i + 1]))) return true;
    if (is_low_surrogate(text[i]) && (i == 0 || !is_high_surrogate(text[i - 1]))) return true;
  }
  return false;
}

}  // namespace kel::test
