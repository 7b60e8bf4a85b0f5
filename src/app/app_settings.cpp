/*
 * Builds the first-run settings from a program home and converts stored numbers between text and
 * integers, refusing on reading whatever does not fit 32 bits.
 */
#include "app/app_settings.h"

#include <limits>

namespace kel {

AppSettings default_AppSettings(const ProgramHome& home) {
  AppSettings settings;
  settings.DataHld = home.default_data_folder();
  settings.TensouHld = home.default_transfer_folder();
  settings.HomeADR = home.install_folder + std::u16string(kHelpPage);
  return settings;
}

std::optional<std::int32_t> parse_StoredInt(std::u16string_view text) {
  auto is_blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  std::size_t begin = 0, end = text.size();
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  bool negative = false;
  if (begin < end && (text[begin] == u'+' || text[begin] == u'-')) negative = text[begin++] == u'-';
  if (begin == end) return std::nullopt;
  std::int64_t value = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const char16_t c = text[i];
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    // The limit is one above the 32-bit maximum so that the digits of -2147483648 get through;
    // without a sign, 2147483648 passes here and is refused by the range check below. Testing
    // after each digit also keeps the 64-bit value from overflowing on long input.
    if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::u16string format_StoredInt(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace kel
