// Fuzz target for the parts of legacy (Jet) pages that the reader decodes itself: rows of a data
// page, long values followed across pages, Jet 4 and Jet 3 text, and raw dates. The first byte
// chooses the decoder; the rest is its input (for long values: a field, then pages).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "db/date_time.h"
#include "legacy/jet_pages.h"

namespace {

using kel::legacy::Bytes;

void require(bool ok) {
  if (!ok) std::abort();
}

void rows_of_page(Bytes page, const kel::legacy::PageFormat& format) {
  for (unsigned row = 0; row < 300; ++row) {
    if (auto bytes = kel::legacy::row_of_page(page, row, format)) {
      require(bytes->data() >= page.data() && bytes->data() + bytes->size() <= page.data() + page.size());
    }
  }
}

void long_value(Bytes input, const kel::legacy::PageFormat& format) {
  if (input.size() < 1) return;
  const std::size_t field_size = std::min<std::size_t>(input[0] + 12, input.size() - 1);
  Bytes field = input.subspan(1, field_size);
  Bytes rest = input.subspan(1 + field_size);
  // Pages cut from the rest; short inputs are padded with zeros to whole pages.
  std::vector<std::vector<std::uint8_t>> pages;
  for (std::size_t at = 0; at < rest.size(); at += 256) {
    std::vector<std::uint8_t> page(format.page_size, 0);
    const std::size_t n = std::min<std::size_t>(256, rest.size() - at);
    std::memcpy(page.data(), rest.data() + at, n);  // the head: row count and offset table
    page[0] = 0x01;
    // The tail of the piece also lands at the page's end, where rows live.
    for (std::size_t i = 0; i < n; ++i) page[format.page_size - n + i] = rest[at + i];
    pages.push_back(std::move(page));
  }
  auto source = [&](std::uint32_t number) -> std::optional<Bytes> {
    if (pages.empty() || number == 0) return std::nullopt;
    const auto& page = pages[number % pages.size()];
    return Bytes(page.data(), page.size());
  };
  if (auto value = kel::legacy::read_long_value(field, format, source)) {
    const std::uint32_t head = kel::legacy::get_u32(field, 0);
    require(value->size() == (head & 0x3FFFFFFF));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Bytes input(data + 1, size - 1);
  switch (data[0] % 7) {
    case 0: {
      std::u16string text = kel::legacy::decode_jet4_text(input);
      require(text.size() <= input.size());
      break;
    }
    case 1:
      require(kel::legacy::decode_jet3_text(input, data[0] & 0x80 ? 1252 : 932).size() <= input.size());
      break;
    case 2: {
      if (input.size() < 8) break;
      double days;
      std::memcpy(&days, input.data(), sizeof days);
      if (auto date = kel::legacy::date_of_days(days)) require(kel::db::is_valid(*date));
      break;
    }
    case 3:
      rows_of_page(input, kel::legacy::kJet4Pages);
      break;
    case 4:
      rows_of_page(input, kel::legacy::kJet3Pages);
      break;
    case 5:
      long_value(input, kel::legacy::kJet4Pages);
      break;
    case 6:
      long_value(input, kel::legacy::kJet3Pages);
      break;
  }
  return 0;
}
