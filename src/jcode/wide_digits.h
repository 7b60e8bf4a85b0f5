#pragma once
// Decimal digits as a person types them: half-width (0-9), or full-width (０-９) when a Japanese
// input method is in its full-width mode. Numbers read from answers and boxes take both.

namespace kel {

// The value of a decimal digit of either width; -1 for any other character.
constexpr int digit_Value(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'０' && c <= u'９') return c - u'０';
  return -1;
}

}  // namespace kel
