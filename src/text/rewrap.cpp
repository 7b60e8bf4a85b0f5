#include "text/rewrap.h"

#include "jcode/cp932.h"

namespace kel {
namespace {

constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';
constexpr char16_t kTab = u'\t';
constexpr char16_t kSpace = u' ';
constexpr char16_t kIdeographicSpace = u'\u3000';      // "　"
constexpr char16_t kFullStop = u'\u3002';              // "。"
constexpr char16_t kHalfWidthFullStop = u'\uFF61';     // "｡"
constexpr char16_t kClosingCornerBracket = u'\u300D';  // "」"

bool is_cut_blank(char16_t c) { return c == kTab || c == kSpace || c == kIdeographicSpace; }

bool keeps_following_break(char16_t c) {
  return c == kFullStop || c == kHalfWidthFullStop || c == kClosingCornerBracket;
}

// UTF-16 units of the character that starts at i: 2 for a surrogate pair, else 1.
std::size_t units_at(std::u16string_view text, std::size_t i) {
  const char16_t c = text[i];
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
    const char16_t next = text[i + 1];
    if (next >= 0xDC00 && next <= 0xDFFF) return 2;
  }
  return 1;
}

// At least two characters start at or after position j.
bool two_characters_from(std::u16string_view text, std::size_t j) {
  return j < text.size() && j + units_at(text, j) < text.size();
}

// A high surrogate has no Shift JIS code, so a surrogate pair counts as one column.
int columns_of(char16_t c) {
  if (c < 0x80) return 1;
  return cp932::is_double_byte(c) ? 2 : 1;
}

}  // namespace

std::u16string mojisuu_henkan_sub(std::u16string_view tmp, std::int16_t lenmoji, std::int16_t csw) {
  const std::size_t n = tmp.size();
  if (n == 0 || lenmoji < 1) return std::u16string(tmp);
  const int width = 2 * static_cast<int>(lenmoji);
  const bool cut_blanks = csw == kRewrapCutBlanks;

  // Everything before the current character is final and lives in `out`; everything after it is
  // still the untouched rest of `tmp`. Deletions advance `i`, insertions append to `out`.
  std::u16string out;
  out.reserve(n + n / 16 + 16);
  std::size_t i = 0;  // first unit of the current character
  int column = 0;
  for (;;) {
    if (cut_blanks) {
      while (is_cut_blank(tmp[i]) && i + 1 < n) ++i;
    }
    if (tmp[i] == kCr && !out.empty() && i + 1 < n && tmp[i + 1] == kLf && two_characters_from(tmp, i + 2) &&
        !keeps_following_break(out.back())) {
      i += 2;  // the character after the joined break is taken as it stands
    }

    const char16_t c = tmp[i];
    if (c == kCr || c == kLf) {
      column = 0;
    } else {
      column += columns_of(c);
      if (column > width) {
        out += u"\r\n";  // does not fit: take it again on the new line
        column = 0;
        continue;
      }
    }

    const std::size_t units = units_at(tmp, i);
    out.append(tmp.substr(i, units));
    i += units;
    if (i >= n) break;
    if (column == width && tmp[i] != kCr) {
      out += u"\r\n";
      column = 0;
    }
  }
  return out;
}

}  // namespace kel
