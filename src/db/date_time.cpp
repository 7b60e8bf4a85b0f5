/*
 * Converts dates between text and DateTime in two forms: a fixed-width storage form and a looser
 * one that people read and type. Both parsers first collect the numbers and then pass the result
 * through is_valid, so they share one rule for what a real date is. The writers do no checking and
 * expect a valid value.
 */
#include "db/date_time.h"

#include <cstdio>

namespace kel::db {

namespace {

// 1900 is not a leap year, 2000 is.
bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month indexes the table and must be 1 to 12; is_valid tests the month before it calls
  // this.
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

// Reads 1..max_digits decimal digits at `pos`; nullopt when there is none or too many.
std::optional<int> read_number(std::u16string_view text, std::size_t& pos, std::size_t min_digits,
                               std::size_t max_digits) {
  std::size_t start = pos;
  int value = 0;
  while (pos < text.size() && is_digit(text[pos])) {
    // One digit too many fails instead of being left for the next part, so 12345 is not read as
    // 1234 followed by 5. The limit also keeps the value far from overflow.
    if (pos - start == max_digits) return std::nullopt;
    value = value * 10 + (text[pos] - u'0');
    ++pos;
  }
  if (pos - start < min_digits) return std::nullopt;
  return value;
}

bool expect(std::u16string_view text, std::size_t& pos, char16_t c) {
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

}  // namespace

bool is_valid(const DateTime& v) {
  return v.year >= 100 && v.year <= 9999 && v.month >= 1 && v.month <= 12 && v.day >= 1 &&
         v.day <= days_in_month(v.year, v.month) && v.hour >= 0 && v.hour <= 23 && v.minute >= 0 && v.minute <= 59 &&
         v.second >= 0 && v.second <= 59;
}

std::optional<DateTime> parse_date_text(std::u16string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && is_blank(text[pos])) ++pos;
  std::size_t end = text.size();
  while (end > pos && is_blank(text[end - 1])) --end;
  // Only the end is cut off, so pos still points at the first non-blank character.
  text = text.substr(0, end);

  DateTime v;
  // The year takes exactly four digits, so the year 100 has to be written 0100.
  auto year = read_number(text, pos, 4, 4);
  if (!year || !expect(text, pos, u'/')) return std::nullopt;
  auto month = read_number(text, pos, 1, 2);
  if (!month || !expect(text, pos, u'/')) return std::nullopt;
  auto day = read_number(text, pos, 1, 2);
  if (!day) return std::nullopt;
  v.year = *year;
  v.month = *month;
  v.day = *day;
  if (pos < text.size()) {
    if (!is_blank(text[pos])) return std::nullopt;
    while (pos < text.size() && is_blank(text[pos])) ++pos;
    auto hour = read_number(text, pos, 1, 2);
    if (!hour || !expect(text, pos, u':')) return std::nullopt;
    auto minute = read_number(text, pos, 1, 2);
    if (!minute) return std::nullopt;
    v.hour = *hour;
    v.minute = *minute;
    // Seconds may be left out: 1999/5/1 9:05 gives 9:05:00. Once the second colon is there, digits
    // must follow, so "9:05:" is refused.
    if (expect(text, pos, u':')) {
      auto second = read_number(text, pos, 1, 2);
      if (!second) return std::nullopt;
      v.second = *second;
    }
    if (pos != text.size()) return std::nullopt;
  }
  if (!is_valid(v)) return std::nullopt;
  return v;
}

std::optional<DateTime> parse_storage_date(std::string_view t) {
  // 'YYYY-MM-DD HH:MM:SS'
  if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':') return std::nullopt;
  // Reads n digits at a fixed offset; the length check above keeps every index in range. Signs and
  // blanks fail, as only digits are accepted.
  auto number = [&](std::size_t at, std::size_t n, int& out) {
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      out = out * 10 + (t[i] - '0');
    }
    return true;
  };
  DateTime v;
  if (!number(0, 4, v.year) || !number(5, 2, v.month) || !number(8, 2, v.day) || !number(11, 2, v.hour) ||
      !number(14, 2, v.minute) || !number(17, 2, v.second) || !is_valid(v))
    return std::nullopt;
  return v;
}

std::string storage_text(const DateTime& v) {
  char buffer[32];
  // Zero padding gives each part the fixed width that parse_storage_date demands, as in 1999-05-01
  // 09:05:03.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", v.year, v.month, v.day, v.hour, v.minute,
                v.second);
  return buffer;
}

std::u16string general_date_text(const DateTime& v) {
  char buffer[32];
  // The hour is not padded, giving 1999/05/01 9:05:03. Midnight is dropped without loss, because
  // parse_date_text leaves a missing time at zero.
  if (v.has_time())
    std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %d:%02d:%02d", v.year, v.month, v.day, v.hour, v.minute,
                  v.second);
  else
    std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", v.year, v.month, v.day);
  std::u16string out;
  // The buffer holds only ASCII, so each char widens directly to one UTF-16 unit.
  for (const char* p = buffer; *p; ++p) out.push_back(static_cast<char16_t>(*p));
  return out;
}

}  // namespace kel::db
