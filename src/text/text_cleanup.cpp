/*
 * Cleans field values in two independent ways: one function drops folding characters anywhere in
 * the text, the other narrows a window from its ends and copies what is left.
 */
#include "text/text_cleanup.h"

#include "jcode/cp932.h"

namespace kel {
namespace {

constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';
constexpr char16_t kTab = u'\t';
constexpr char16_t kIdeographicSpace = u'\u3000';

// U+3000 needs its own test because its code, 0x8140, lies far above 0x20.
bool is_blank(char16_t c) { return c == kIdeographicSpace || cp932::code_of(c) <= 0x20; }

}  // namespace

std::u16string remove_LineBreaks(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (c == kTab) continue;
    if (c == kCr && i + 1 < n && text[i + 1] == kLf) {
      ++i;
      continue;
    }
    out.push_back(c);
  }
  return out;
}

std::u16string trim_Blanks(std::u16string_view text, int sides) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  if (sides & kTrimStart) {
    while (begin < end && is_blank(text[begin])) ++begin;
  }
  // Stops at `begin`, so a text of blanks alone gives an empty result: for three spaces with
  // kTrimBoth, begin is already 3 and end stays 3.
  if (sides & kTrimEnd) {
    while (end > begin && is_blank(text[end - 1])) --end;
  }
  return std::u16string(text.substr(begin, end - begin));
}

}  // namespace kel
