// Fuzz target for the mail date: norm_MailDate and the date reader over any Shift JIS text, with
// the properties the date text promises.

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "db/date_time.h"
#include "import/mail_date.h"
#include "jcode/cp932.h"

namespace {

// Aborts with the line of the broken property.
#define check(ok) check_at((ok), __LINE__)
void check_at(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "property broken at %s:%d\n", __FILE__, line);
  std::abort();
}

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = kel::cp932::decode(std::string_view(reinterpret_cast<const char*>(data), size));

  std::u16string normalized = text;
  kel::norm_MailDate(normalized);

  // The reader on the raw text: a real calendar date and time, written and read back the same.
  if (const auto date = kel::read_MailDate(text)) {
    check(date->month >= 1 && date->month <= 12 && date->day >= 1 && date->day <= 31);
    check(date->hour >= 0 && date->hour <= 23 && date->minute >= 0 && date->minute <= 59);
    check(date->second >= 0 && date->second <= 59 && date->year >= 100 && date->year <= 9999);
    const std::u16string written = kel::format_DateText(*date);
    const auto again = kel::read_MailDate(written);
    check(again.has_value() && *again == *date);
  }

  // The whole way: empty, or "yyyy/mm/dd h:n:ss" that the database accepts as a date.
  const std::u16string date_text = kel::make_DateText(text);
  if (!date_text.empty()) {
    check(date_text.size() >= 17 && date_text.size() <= 19);
    check(is_digit(date_text[0]) && date_text[4] == u'/' && date_text[7] == u'/' && date_text[10] == u' ');
    const auto parsed = kel::db::parse_date_text(date_text);
    check(parsed.has_value() && kel::db::is_valid(*parsed));
  }
  return 0;
}
