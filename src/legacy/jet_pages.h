#pragma once
// The parts of a legacy file's pages that are read here rather than through libmdb, because the
// library's own conversions lose them: the rows of a page, long values (memo bodies of any length),
// text in both storage forms, and dates as the raw day count. Every function takes untrusted bytes
// and never reads outside them.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "db/date_time.h"

namespace kel::legacy {

using Bytes = std::span<const std::uint8_t>;

// Page size and the place of the row count on a data page.
struct PageFormat {
  std::size_t page_size;
  std::size_t row_count_offset;
};
inline constexpr PageFormat kJet3Pages{2048, 8};
inline constexpr PageFormat kJet4Pages{4096, 12};

// The bytes of row `row` of a data page (rows are stored from the page's end backwards; the offset
// table follows the row count). nullopt when the row does not exist or its offsets leave the page.
std::optional<Bytes> row_of_page(Bytes page, unsigned row, const PageFormat& format);

// Reads a whole page by number; nullopt when it cannot be read.
using PageSource = std::function<std::optional<Bytes>(std::uint32_t page)>;

// The bytes of a long value (memo) from its field: a 12-byte header (length with the storage
// flags, the first page/row, reserved) followed by the value itself when it is kept in the row.
// Values on other pages are followed page by page: one row, or a chain of rows that each begin
// with the page/row of the next. nullopt when the field or the chain is damaged (short, pointing
// nowhere, looping, or not adding up to the stated length).
std::optional<std::string> read_long_value(Bytes field, const PageFormat& format, const PageSource& pages);

// Jet 4 text: UTF-16LE, or the compressed form (0xFF 0xFE, then runs of one byte per character
// and of UTF-16LE separated by 0x00 bytes, starting with the one-byte runs). Characters outside the
// BMP stay surrogate pairs; an odd last byte is dropped.
std::u16string decode_jet4_text(Bytes raw);

// Jet 3 text: bytes of the file's code page: 1252 as Windows Latin 1, anything else as CP932
// (losslessly, see jcode/cp932.h).
std::u16string decode_jet3_text(Bytes raw, std::uint16_t code_page);

// A date field: days since 1899-12-30, the fraction the time of day (for days before that date
// the fraction still counts forwards from midnight). Rounded to whole seconds; nullopt outside
// the years 100..9999 or for a value that is no number.
std::optional<db::DateTime> date_of_days(double days);

// Little-endian integers at `offset` (the caller checks the length).
inline std::uint32_t get_u32(Bytes b, std::size_t offset) {
  return b[offset] | (b[offset + 1] << 8) | (b[offset + 2] << 16) | (static_cast<std::uint32_t>(b[offset + 3]) << 24);
}
inline std::uint16_t get_u16(Bytes b, std::size_t offset) {
  return static_cast<std::uint16_t>(b[offset] | (b[offset + 1] << 8));
}

}  // namespace kel::legacy
