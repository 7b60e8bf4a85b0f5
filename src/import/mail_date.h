#pragma once
// Mail dates: from the value cut for "日時" to the date text "yyyy/mm/dd h:n:ss".
//
// norm_MailDate rewrites the value into a text the date reader understands (a message id with a
// 14-digit time stamp, an RFC 822 date line or a Japanese date with 年, 月, 日 and a weekday); time
// zones are cut off, never applied. read_MailDate is the date reader; format_DateText writes the
// date text. make_DateText runs the whole way as the cutting does (norm_MailDate, quote_Criteria,
// reading, formatting).
//
// The reader accepts, in any order around a time of day "h:m" or "h:m:s" (1- or 2-digit parts,
// optionally followed by AM/PM or preceded by 午前/午後):
//   - year/month/day ("1999/3/5"), also with "-" or "." between the parts, and day-month-year or
//     month/day/year when the last part has four digits ("29-04-2017", "04/29/2017");
//   - day, English month name or abbreviation in any letter case, year ("5 Mar 1999",
//     "05-Mar-99"), and month name, day, year ("April 09, 2003", "Jan 1 00:00:10 1970");
//   - a year alone, then month/day ("1999 3/5", which norm_MailDate makes of 1999年3月5日), the
//     year also as a Japanese era and its year number (明治, 大正, 昭和, 平成, 令和; 元 for 1:
//     "平成11 3/5" is 1999, "令和元 5/1" 2019); an era whose year number it does not have, or an era
//     before a full numeric date, gives no date.
// The time of day may also be written "h時", "h時m分" or "h時m分s秒".
// Weekday names, zone names, comments in parentheses, Japanese weekdays and anything after a
// complete date and time are passed over. Years have four digits or two: 00-29 are 2000-2029,
// 30-99 are 1930-1999. A text without a time of day gives 0:00:00. Month 13, 31 February, hour 24 and the
// like are no date. Every routine here runs in time linear in the text and never fails.

#include <optional>
#include <string>
#include <string_view>

namespace kel {

struct MailDateTime {
  int year = 0;  // 100..9999
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;

  bool operator==(const MailDateTime&) const = default;
};

// Rewrites a "日時" value in place (see above). Case 1, the text holds "<": the 14 characters from
// the first "199" (else the first "200"; else the text becomes empty) are read as YYYYMMDDhhmmss
// and written "YYYY/MM/DD hh:mm:ss". Case 2: drops everything up to the first ","; cuts before the
// first "+", before the first "-" that starts a numeric zone (four digits after a blank or after
// a time of day), and before the first "JST"; removes a Japanese weekday "X曜日"; the first 年
// becomes a blank, the first 月 "/", the first 日 a blank.
void norm_MailDate(std::u16string& text);

// Reads a date and time; nullopt when the text holds none.
std::optional<MailDateTime> read_MailDate(std::u16string_view text);

// "yyyy/mm/dd h:n:ss": four-digit year, two-digit month and day, hour and minutes without leading
// zero, two-digit seconds (1999/03/05 9:5:07).
std::u16string format_DateText(const MailDateTime& value);

// The date text of a cut "日時" value, or "" when it holds no date.
std::u16string make_DateText(std::u16string_view value);

}  // namespace kel
