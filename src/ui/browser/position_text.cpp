/*
 * Reads a number from the start of a text in one pass: sign, digits gathered in a double, then
 * rounding and clamping to 32 bits.
 */
#include "ui/browser/position_text.h"

#include <cmath>
#include <limits>

#include "ui/browser/layout_rules.h"

namespace kel::ui {

namespace {

bool is_blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'　'; }

}  // namespace

std::int32_t position_Number(std::u16string_view text) {
  std::size_t i = 0;
  auto skip_blanks = [&] {
    while (i < text.size() && is_blank(text[i])) ++i;
  };
  skip_blanks();
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
    negative = text[i] == u'-';
    ++i;
  }
  double value = 0;
  double scale = 0;  // 0 while reading the whole part, else the weight of the next fraction digit
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Blanks never end the number: "- 1 2.5" reads as -12.5 and rounds to -12.
    if (is_blank(c)) continue;
    if (c >= u'0' && c <= u'9') {
      if (scale == 0) {
        value = value * 10 + (c - u'0');
      } else {
        value += (c - u'0') * scale;
        scale /= 10;
      }
      continue;
    }
    // A second point ends the reading, since scale is no longer 0: "1.2.3" is read as 1.2 and
    // gives 1.
    if (c == u'.' && scale == 0) {
      scale = 0.1;
      continue;
    }
    break;
  }
  if (negative) value = -value;
  value = round_half_even(value);
  constexpr double low = std::numeric_limits<std::int32_t>::min();
  constexpr double high = std::numeric_limits<std::int32_t>::max();
  // The clamp must come before the cast, because converting an out-of-range double to an integer
  // is undefined; "99999999999" gives 2147483647.
  if (value < low) return std::numeric_limits<std::int32_t>::min();
  if (value > high) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

}  // namespace kel::ui
