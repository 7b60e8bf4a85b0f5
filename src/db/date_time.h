#pragma once
// Date and time values of the "日時" field. Stored in the database as text 'YYYY-MM-DD HH:MM:SS',
// which sorts and compares as dates. People see the general date form "yyyy/MM/dd H:mm:ss", or
// "yyyy/MM/dd" when the time is 0:00:00.

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace kel::db {

struct DateTime {
  int year = 0;    // 100..9999
  int month = 0;   // 1..12
  int day = 0;     // 1..days of the month
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59

  auto operator<=>(const DateTime&) const = default;

  bool has_time() const { return hour != 0 || minute != 0 || second != 0; }
};

// True when the fields name a real calendar date and time (Gregorian, years 100..9999).
bool is_valid(const DateTime& value);

// The engine's conversion of a text to a date: accepts what the program writes and the general
// date form: "yyyy/m/d" with 1- or 2-digit month and day, optionally followed by blanks and a time
// "h:n" or "h:n:s" (1- or 2-digit parts), blanks around the whole allowed. Anything else (letters,
// other separators, month 13, 31 February, hour 24) gives nullopt.
std::optional<DateTime> parse_date_text(std::u16string_view text);

// The storage form 'YYYY-MM-DD HH:MM:SS' (exactly), or nullopt.
std::optional<DateTime> parse_storage_date(std::string_view text);
std::string storage_text(const DateTime& value);

// "yyyy/MM/dd H:mm:ss", or "yyyy/MM/dd" when the time is 0:00:00.
std::u16string general_date_text(const DateTime& value);

}  // namespace kel::db
