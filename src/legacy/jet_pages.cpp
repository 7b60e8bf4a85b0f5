/*
 * Decodes pieces of database pages held in memory: rows, long values stored outside their row,
 * text and dates. Pages come from the caller's PageSource, and a long value reaches its rows
 * through row_at, which checks the page before row_of_page cuts the row out. Offsets and lengths
 * are checked before use, so damaged rows, values and dates give nullopt; the text decoders have
 * no failure result.
 */
#include "legacy/jet_pages.h"

#include <cmath>
#include <unordered_set>

#include "jcode/cp932.h"

namespace kel::legacy {

namespace {

constexpr std::uint16_t kOffsetMask = 0x1FFF;  // the row offset without the deleted/lookup flags
constexpr std::uint32_t kInlineValue = 0x80000000;
constexpr std::uint32_t kOneRowValue = 0x40000000;
constexpr std::uint32_t kLengthMask = 0x3FFFFFFF;
constexpr std::size_t kLongValueHeader = 12;

// A row of another page named by page << 8 | row.
std::optional<Bytes> row_at(std::uint32_t page_row, const PageFormat& format, const PageSource& pages) {
  // The low byte is the row and the rest the page: 0x1203 means row 3 of page 0x12.
  std::optional<Bytes> page = pages(page_row >> 8);
  if (!page || page->size() != format.page_size || (*page)[0] != 0x01) return std::nullopt;  // a data page
  return row_of_page(*page, page_row & 0xFF, format);
}

// Windows Latin 1 at 0x80..0x9F (0 = unassigned, kept as the byte's own code point).
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Gregorian date of a day count from 1970-01-01.
void civil_from_days(std::int64_t z, int& year, int& month, int& day) {
  // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last, so month
  // lengths follow one formula; an era is 400 years, or 146097 days.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts from March = 0, so 10 and 11 are January and February, which belong to the next
  // calendar year.
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

std::optional<Bytes> row_of_page(Bytes page, unsigned row, const PageFormat& format) {
  const std::size_t rco = format.row_count_offset;
  if (page.size() < rco + 2 || page.size() > 0xFFFF) return std::nullopt;
  const unsigned count = get_u16(page, rco);
  // The row's own table entry must lie inside the page before it is read.
  if (row >= count || rco + 2 + 2 * (row + 1) > page.size()) return std::nullopt;
  const std::size_t start = get_u16(page, rco + 2 + 2 * row) & kOffsetMask;
  // Rows fill the page from its end downwards, so a row ends where the previous one starts. Row 1
  // starts at the offset stored at rco + 4 and ends at the one stored at rco + 2.
  const std::size_t end = row == 0 ? page.size() : get_u16(page, rco + 2 * row) & kOffsetMask;
  const std::size_t table_end = rco + 2 + 2 * count;
  // An offset pointing into the row table is rejected; start equal to end is allowed and gives an
  // empty row.
  if (start < table_end || start > end || end > page.size()) return std::nullopt;
  return page.subspan(start, end - start);
}

std::optional<std::string> read_long_value(Bytes field, const PageFormat& format, const PageSource& pages) {
  if (field.size() < kLongValueHeader) return std::nullopt;
  const std::uint32_t head = get_u32(field, 0);
  // The low 30 bits are the length; the two top bits tell where the value is stored.
  const std::size_t length = head & kLengthMask;
  std::uint32_t page_row = get_u32(field, 4);
  std::string value;
  if (head & kInlineValue) {
    if (field.size() - kLongValueHeader < length) return std::nullopt;
    value.assign(reinterpret_cast<const char*>(field.data()) + kLongValueHeader, length);
    return value;
  }
  if (head & kOneRowValue) {
    std::optional<Bytes> row = row_at(page_row, format, pages);
    if (!row || row->size() < length) return std::nullopt;
    value.assign(reinterpret_cast<const char*>(row->data()), length);
    return value;
  }
  if ((head & ~kLengthMask) != 0) return std::nullopt;
  // A chain: every row adds at least one byte and no row is visited twice, so it ends.
  std::unordered_set<std::uint32_t> visited;
  // A length of 0 gives an empty value without reading a page.
  while (value.size() < length) {
    if (page_row == 0 || !visited.insert(page_row).second) return std::nullopt;
    std::optional<Bytes> row = row_at(page_row, format, pages);
    // The first four bytes of a chained row name the next row, so a row without data after them is
    // refused.
    if (!row || row->size() <= 4) return std::nullopt;
    // The last row may hold more than the value still needs; the excess is ignored.
    const std::size_t take = std::min(row->size() - 4, length - value.size());
    value.append(reinterpret_cast<const char*>(row->data()) + 4, take);
    page_row = get_u32(*row, 0);
  }
  return value;
}

std::u16string decode_jet4_text(Bytes raw) {
  std::u16string text;
  auto append_utf16 = [&](Bytes run) {
    // An odd byte at the end of a run is dropped.
    for (std::size_t i = 0; i + 1 < run.size(); i += 2)
      text.push_back(static_cast<char16_t>(run[i] | (run[i + 1] << 8)));
  };
  // Without the FF FE marker the whole field is plain little-endian UTF-16.
  if (raw.size() < 2 || raw[0] != 0xFF || raw[1] != 0xFE) {
    text.reserve(raw.size() / 2);
    append_utf16(raw);
    return text;
  }
  text.reserve(raw.size());
  bool compressed = true;
  std::size_t run_start = 2;
  // A zero byte switches between one-byte and two-byte characters: FF FE 41 00 34 12 gives "A" and
  // U+1234. The loop goes one step past the last byte so that the final run is written too.
  for (std::size_t i = 2; i <= raw.size(); ++i) {
    if (i < raw.size() && raw[i] != 0x00) continue;
    Bytes run = raw.subspan(run_start, i - run_start);
    if (compressed)
      for (std::uint8_t b : run) text.push_back(b);
    else
      append_utf16(run);
    compressed = !compressed;
    run_start = i + 1;
  }
  return text;
}

std::u16string decode_jet3_text(Bytes raw, std::uint16_t code_page) {
  // Any code page other than 1252 is read as CP932.
  if (code_page != 1252) return cp932::decode(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
  std::u16string text;
  text.reserve(raw.size());
  for (std::uint8_t b : raw) {
    char16_t c = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b;
    text.push_back(c != 0 ? c : b);
  }
  return text;
}

std::optional<db::DateTime> date_of_days(double days) {
  // Years 100..9999 lie within these day counts; checking first keeps the casts defined.
  if (!std::isfinite(days) || days < -657435.0 || days > 2958466.0) return std::nullopt;
  double whole = std::trunc(days);
  // The fraction counts forwards even for negative days: -1.25 is 06:00 on 1899-12-29, not 18:00
  // on the day before.
  std::int64_t seconds = std::llround(std::fabs(days - whole) * 86400.0);
  std::int64_t day_count = static_cast<std::int64_t>(whole);
  if (seconds >= 86400) {  // rounded up to the next midnight (the time counts forwards for either sign)
    seconds -= 86400;
    day_count += 1;
  }
  db::DateTime value;
  civil_from_days(day_count - 25569, value.year, value.month, value.day);  // 1899-12-30 = day -25569
  value.hour = static_cast<int>(seconds / 3600);
  value.minute = static_cast<int>(seconds / 60 % 60);
  value.second = static_cast<int>(seconds % 60);
  if (!db::is_valid(value)) return std::nullopt;
  return value;
}

}  // namespace kel::legacy
