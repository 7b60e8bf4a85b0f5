#include "text/rewrap.h"

#include <algorithm>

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

// A line that names an attachment (as the MIME reading lists them at a body's end) stays a line
// of its own: the breaks before and after it are never joined.
constexpr std::u16string_view kAttachmentLine = u"添付ファイル:";

bool starts_attachment_line(std::u16string_view text, std::size_t from) {
  return text.substr(std::min(from, text.size())).starts_with(kAttachmentLine);
}

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// What the walk needs to know of a character, one byte per UTF-16 unit.
constexpr std::uint8_t kColumnsMask = 0x03;  // 1 or 2 columns
constexpr std::uint8_t kCrKind = 0x04;
constexpr std::uint8_t kLfKind = 0x20;
constexpr std::uint8_t kLineEnd = kCrKind | kLfKind;
constexpr std::uint8_t kCutBlank = 0x08;   // deleted by the cut variant
constexpr std::uint8_t kSurrogate = 0x10;  // may start a pair

struct CharacterKinds {
  std::uint8_t kind[0x10000];
  CharacterKinds() {
    for (std::uint32_t c = 0; c < 0x10000; ++c) {
      const auto ch = static_cast<char16_t>(c);
      // A high surrogate has no Shift JIS code, so a surrogate pair counts as one column.
      std::uint8_t k = cp932::is_double_byte(ch) ? 2 : 1;
      if (ch == kCr) k |= kCrKind;
      if (ch == kLf) k |= kLfKind;
      if (is_cut_blank(ch)) k |= kCutBlank;
      if (is_high_surrogate(ch)) k |= kSurrogate;
      kind[c] = k;
    }
  }
};

const CharacterKinds& character_kinds() {
  static const CharacterKinds* kinds = new CharacterKinds();  // never destroyed
  return *kinds;
}

// UTF-16 units of the character that starts at i: 2 for a surrogate pair, else 1.
std::size_t units_at(std::u16string_view text, std::size_t i) {
  return is_high_surrogate(text[i]) && i + 1 < text.size() && is_low_surrogate(text[i + 1]) ? 2 : 1;
}

// At least two characters start at or after position j.
bool two_characters_from(std::u16string_view text, std::size_t j) {
  return j < text.size() && j + units_at(text, j) < text.size();
}

// Upper bound of the output length: every inserted break ends a line of at least width - 1
// columns, so of at least (width - 1 + 1) / 2 characters of the input.
std::size_t output_bound(std::size_t n, int width) {
  const std::size_t per_line = static_cast<std::size_t>(width) / 2;
  return n + 2 * (n / (per_line == 0 ? 1 : per_line) + 1);
}

}  // namespace

std::u16string mojisuu_henkan_sub(std::u16string_view tmp, std::int16_t lenmoji, std::int16_t csw) {
  const std::size_t n = tmp.size();
  if (n == 0 || lenmoji < 1) return std::u16string(tmp);
  const int width = 2 * static_cast<int>(lenmoji);
  const bool cut_blanks = csw == kRewrapCutBlanks;
  const std::uint8_t* const kinds = character_kinds().kind;
  // Characters that the plain run below may not take: they need one of the rules.
  const std::uint8_t needs_rules = kLineEnd | kSurrogate | (cut_blanks ? kCutBlank : 0);

  // Everything before the current character is final and lives in `out`; everything after it is
  // still the untouched rest of `tmp`. Deletions advance `i`, insertions append to `out`.
  std::u16string out;
  out.reserve(output_bound(n, width));
  std::size_t i = 0;           // first unit of the current character
  std::size_t line_start = 0;  // where the line being written starts in `out`
  int column = 0;
  for (;;) {
    // Plain run: characters that no rule touches and that leave room on the line, and line ends
    // that cannot be joined (an LF, or a CR without LF), are copied as they stand.
    std::size_t run_end = i;
    while (run_end < n) {
      const std::uint8_t kind = kinds[tmp[run_end]];
      if (kind & needs_rules) {
        const bool unjoinable_line_end =
            (kind & kLfKind) || ((kind & kCrKind) && (run_end + 1 == n || tmp[run_end + 1] != kLf));
        if (!unjoinable_line_end) break;
        column = 0;
        ++run_end;
        line_start = out.size() + (run_end - i);
        continue;
      }
      const int columns = kind & kColumnsMask;
      if (column + columns >= width) break;
      column += columns;
      ++run_end;
    }
    if (run_end != i) {
      out.append(tmp.data() + i, run_end - i);
      i = run_end;
      if (i >= n) break;
    }

    if (cut_blanks) {
      while ((kinds[tmp[i]] & kCutBlank) && i + 1 < n) ++i;
    }
    if (tmp[i] == kCr && !out.empty() && i + 1 < n && tmp[i + 1] == kLf && two_characters_from(tmp, i + 2) &&
        !keeps_following_break(out.back()) && !starts_attachment_line(out, line_start) &&
        !starts_attachment_line(tmp, i + 2)) {
      i += 2;  // the character after the joined break is taken as it stands
    }

    const char16_t c = tmp[i];
    const std::uint8_t kind = kinds[c];
    if (kind & kLineEnd) {
      column = 0;
    } else {
      column += kind & kColumnsMask;
      if (column > width) {
        out.push_back(kCr);  // does not fit: take it again on the new line
        out.push_back(kLf);
        line_start = out.size();
        column = 0;
        continue;
      }
    }

    out.push_back(c);
    if (kind & kLineEnd) line_start = out.size();
    if (++i < n && (kind & kSurrogate) && is_low_surrogate(tmp[i])) out.push_back(tmp[i++]);
    if (i >= n) break;
    if (column == width && tmp[i] != kCr) {
      out.push_back(kCr);
      out.push_back(kLf);
      line_start = out.size();
      column = 0;
    }
  }
  return out;
}

}  // namespace kel
