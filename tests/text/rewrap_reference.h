#pragma once
// A deliberately literal re-wrap for cross-checking the one-pass routine: it edits the text in
// place exactly as the rules are written (1-based position P, deletions and insertions in the
// middle of the string), so it is quadratic and meant for short texts only. It shares the one
// deliberate departures of the real routine: only a CR followed by LF is joined, and a line that
// starts with "添付ファイル:" is never joined. Texts given to it
// must hold no surrogate pairs.

#include <algorithm>
#include <string>
#include <string_view>

#include "jcode/cp932.h"

namespace kel::test {

inline std::u16string literal_rewrap(std::u16string t, int lenmoji, int csw) {
  if (t.empty() || lenmoji < 1) return t;
  auto at = [&t](long p) { return t[static_cast<std::size_t>(p - 1)]; };
  auto length = [&t] { return static_cast<long>(t.size()); };
  auto is_cut_blank = [](char16_t c) { return c == u'\t' || c == u' ' || c == u'\u3000'; };
  auto keeps_break = [](char16_t c) { return c == u'\u3002' || c == u'\uFF61' || c == u'\u300D'; };
  // A line that starts with "添付ファイル:" is never joined with its neighbours.
  auto attachment_line_at = [&t](std::size_t index) {
    return std::u16string_view(t).substr(std::min(index, t.size())).starts_with(u"添付ファイル:");
  };
  // 0-based index where the line holding 1-based position p starts.
  auto line_start_before = [&t](long p) {
    const std::size_t end = t.find_last_of(u"\r\n", static_cast<std::size_t>(p - 2));
    return end == std::u16string::npos || p < 2 ? std::size_t{0} : end + 1;
  };
  long p = 1;
  int c = 0;
  for (;;) {
    // 1. Space cutting.
    if (csw == 3) {
      while (is_cut_blank(at(p)) && p != length()) t.erase(static_cast<std::size_t>(p - 1), 1);
    }
    // 2. Line joining.
    if (at(p) == u'\r' && p > 1 && p < length() - 2 && at(p + 1) == u'\n' && !keeps_break(at(p - 1)) &&
        !attachment_line_at(line_start_before(p)) && !attachment_line_at(static_cast<std::size_t>(p + 1))) {
      t.erase(static_cast<std::size_t>(p - 1), 2);
    }
    // 3. Counting.
    const char16_t ch = at(p);
    if (static_cast<std::int16_t>(cp932::code_of(ch)) < 0) {
      c += 2;
    } else if (ch == u'\r' || ch == u'\n') {
      c = 0;
    } else {
      c += 1;
    }
    // 4. Breaking.
    if (c > 2 * lenmoji) {
      t.insert(static_cast<std::size_t>(p - 1), u"\r\n");
      c = 0;
      p += 2;
    } else if (c == 2 * lenmoji) {
      if (p == length()) break;
      if (at(p + 1) == u'\r') {
        ++p;
      } else {
        t.insert(static_cast<std::size_t>(p), u"\r\n");
        c = 0;
        p += 3;
      }
    } else {
      if (p == length()) break;
      ++p;
    }
  }
  return t;
}

}  // namespace kel::test
