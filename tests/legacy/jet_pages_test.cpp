// The reader's own decoding of page data: rows of a page, long values across pages, text and dates.

#include "legacy/jet_pages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace kel::legacy {
namespace {

using Raw = std::vector<std::uint8_t>;

Bytes bytes(const Raw& raw) { return Bytes(raw.data(), raw.size()); }

// Low byte first, as Jet stores text: U+65E5 becomes 0xE5 0x65. A character outside the BMP gives
// four bytes, one pair per surrogate.
Raw utf16(std::u16string_view text) {
  Raw raw;
  for (char16_t c : text) {
    raw.push_back(static_cast<std::uint8_t>(c & 0xFF));
    raw.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return raw;
}

// Overwrites two bytes in place, low byte first; the buffer must already reach to at + 2.
void put_u16(Raw& raw, std::size_t at, std::uint16_t v) {
  raw[at] = v & 0xFF;
  raw[at + 1] = v >> 8;
}
void put_u32(Raw& raw, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) raw[at + i] = (v >> (8 * i)) & 0xFF;
}

// A Jet 4 data page holding `rows`, stored from the page's end backwards as the engine does.
Raw data_page(const std::vector<Raw>& rows) {
  Raw page(kJet4Pages.page_size, 0);
  // The first byte marks a data page; the long value test changes it to 0x02 and expects the page
  // to be refused.
  page[0] = 0x01;
  put_u16(page, kJet4Pages.row_count_offset, static_cast<std::uint16_t>(rows.size()));
  std::size_t end = page.size();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A row has no stored length: it ends where the row before it starts, and row 0 ends with the
    // page. Rows of 3 and 2 bytes start at size - 3 and size - 5. The caller must keep the rows
    // small enough not to reach the offset table.
    const std::size_t start = end - rows[i].size();
    std::copy(rows[i].begin(), rows[i].end(), page.begin() + start);
    put_u16(page, kJet4Pages.row_count_offset + 2 + 2 * i, static_cast<std::uint16_t>(start));
    end = start;
  }
  return page;
}

// Builds the 12-byte header and any data kept in the row. The top bits of head tell where the
// value is: 0x80000000 in the row itself, 0x40000000 in one row of another page, neither for a
// chain. The rest is the length. page_row holds the page number above the row's low byte, so (5 <<
// 8) | 1 is row 1 of page 5.
Raw long_value_field(std::uint32_t head, std::uint32_t page_row, const Raw& inline_data = {}) {
  Raw field(12 + inline_data.size(), 0);
  put_u32(field, 0, head);
  put_u32(field, 4, page_row);
  std::copy(inline_data.begin(), inline_data.end(), field.begin() + 12);
  return field;
}

TEST(JetText, Jet4TextInBothForms) {
  struct Case {
    const char* what;
    Raw raw;
    std::u16string expected;
  };
  // After the mark 0xFF 0xFE each byte is one character until 0x00 switches to two-byte units:
  // 0x42 0x30 is U+3042. The next 0x00 switches back for "xy".
  Raw compressed = {0xFF, 0xFE, 'a', 'b', 'c', 0x00, 0x42, 0x30, 0x44, 0x30, 0x00, 'x', 'y'};
  Raw surrogates = utf16(u"𠮷野家😀");
  Raw odd = utf16(u"日本");
  odd.push_back(0x41);
  const Case cases[] = {
      {"plain UTF-16", utf16(u"日本語　ＡＢＣ"), u"日本語　ＡＢＣ"},
      {"compressed runs switched by 0x00", compressed, u"abcあいxy"},
      {"outside the BMP stays a surrogate pair", surrogates, u"𠮷野家😀"},
      {"an odd last byte is dropped", odd, u"日本"},
      {"empty", {}, u""},
      {"only the compression mark", {0xFF, 0xFE}, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_jet4_text(bytes(c.raw)), c.expected) << c.what;
}

TEST(JetText, Jet3TextByCodePage) {
  // The bytes 0x81 0x60 must give U+FF5E as in Windows code page 932, not the wave dash U+301C of
  // other Shift JIS tables.
  const std::string sjis = "\x87\x40\x87\x8A\x83\x65\x83\x58\x83\x67\x81\x60\xFB\xFC";  // ①㈱テスト～髙
  const Raw cp932(sjis.begin(), sjis.end());
  EXPECT_EQ(decode_jet3_text(bytes(cp932), 932), u"①㈱テスト\uFF5E髙");
  // In code page 1252 the byte 0x80 is the euro sign, while 0x81 has no character and comes
  // through as U+0081.
  const Raw latin = {'U', 'm', 's', 0xE4, 't', 'z', 'e', ' ', 0x80, 0x81};
  EXPECT_EQ(decode_jet3_text(bytes(latin), 1252), u"Umsätze €\u0081");
}

TEST(JetDate, DaysSince18991230WithTheTimeOfDay) {
  struct Case {
    double days;
    std::optional<db::DateTime> expected;
  };
  // The whole part counts days and the size of the fraction gives the time. So -1.25 is one day
  // back plus 6 hours, not 30 hours back. In 37712.385763888886 the fraction is 33330 seconds, or
  // 9:15:30.
  const Case cases[] = {
      {0.0, db::DateTime{1899, 12, 30, 0, 0, 0}},
      {1.5, db::DateTime{1899, 12, 31, 12, 0, 0}},
      {-1.25, db::DateTime{1899, 12, 29, 6, 0, 0}},  // before 1899-12-30 the time still counts forwards
      {-18262.75, db::DateTime{1849, 12, 30, 18, 0, 0}},
      {37712.385763888886, db::DateTime{2003, 4, 1, 9, 15, 30}},
      {2958465.999988426, db::DateTime{9999, 12, 31, 23, 59, 59}},
      {-657434.0, db::DateTime{100, 1, 1, 0, 0, 0}},
      {0.999999999, db::DateTime{1899, 12, 31, 0, 0, 0}},  // rounds up to the next midnight
      {2958466.0, std::nullopt},                           // year 10000
      {-657435.0, std::nullopt},                           // year 99
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(date_of_days(c.days), c.expected) << c.days;
}

TEST(JetPage, RowsOfAPage) {
  const Raw page = data_page({{1, 2, 3}, {4, 5}});
  auto row0 = row_of_page(bytes(page), 0, kJet4Pages);
  auto row1 = row_of_page(bytes(page), 1, kJet4Pages);
  ASSERT_TRUE(row0 && row1);
  EXPECT_EQ(Raw(row0->begin(), row0->end()), (Raw{1, 2, 3}));
  EXPECT_EQ(Raw(row1->begin(), row1->end()), (Raw{4, 5}));
  EXPECT_FALSE(row_of_page(bytes(page), 2, kJet4Pages));

  Raw flagged = page;  // the deleted and lookup flags are not part of the offset
  put_u16(flagged, kJet4Pages.row_count_offset + 2, static_cast<std::uint16_t>((page.size() - 3) | 0xC000));
  EXPECT_TRUE(row_of_page(bytes(flagged), 0, kJet4Pages));

  Raw broken = page;  // an offset inside the offset table
  // Row 1's entry is the second in the table, 4 bytes after the row count.
  put_u16(broken, kJet4Pages.row_count_offset + 4, 4);
  EXPECT_FALSE(row_of_page(bytes(broken), 1, kJet4Pages));
  Raw many = page;  // a row count whose table leaves the page
  put_u16(many, kJet4Pages.row_count_offset, 0xFFFF);
  // Row 3000 is below the stated count, so only the check against the page's size can refuse it:
  // its entry would lie some 6000 bytes past the count.
  EXPECT_FALSE(row_of_page(bytes(many), 3000, kJet4Pages));
}

class LongValue : public ::testing::Test {
 protected:
  // Stands in for the file: pages are looked up at the time of the call, and a number not in
  // pages_ gives nothing. The function holds a pointer to the fixture and must not outlive it.
  PageSource source() {
    return [this](std::uint32_t number) -> std::optional<Bytes> {
      auto it = pages_.find(number);
      if (it == pages_.end()) return std::nullopt;
      return bytes(it->second);
    };
  }
  std::optional<std::string> read(const Raw& field) { return read_long_value(bytes(field), kJet4Pages, source()); }

  std::map<std::uint32_t, Raw> pages_;
};

TEST_F(LongValue, InTheRowOnOnePageAndAlongAChain) {
  EXPECT_EQ(read(long_value_field(0x80000003, 0, {'a', 'b', 'c'})), "abc");
  EXPECT_FALSE(read(long_value_field(0x80000004, 0, {'a', 'b', 'c'})));  // shorter than stated

  // Row 1 has seven bytes but the header states five, so the "!!" must not appear in the result.
  pages_[5] = data_page({{'x'}, {'h', 'e', 'l', 'l', 'o', '!', '!'}});
  EXPECT_EQ(read(long_value_field(0x40000005, (5 << 8) | 1)), "hello");
  EXPECT_FALSE(read(long_value_field(0x40000005, (5 << 8) | 2)));  // no such row
  EXPECT_FALSE(read(long_value_field(0x40000005, (6 << 8) | 0)));  // no such page

  // A chain: each row starts with the page/row of the next one.
  pages_[7] = data_page({{0x00, 0x08, 0x00, 0x00, '1', '2', '3'}});  // -> page 8 row 0
  // A next page/row of 0 ends the chain. Page 7 gives "123", and only two more bytes are taken
  // here to reach the stated five.
  pages_[8] = data_page({{0x00, 0x00, 0x00, 0x00, '4', '5', 'z', 'z'}});
  EXPECT_EQ(read(long_value_field(5, 7 << 8)), "12345");
  EXPECT_FALSE(read(long_value_field(9, 7 << 8)));  // the chain ends before the stated length

  // Following this link without end would gather 100 times "l" and reach the stated length, so the
  // empty result shows that the loop is refused.
  pages_[9] = data_page({{0x00, 0x09, 0x00, 0x00, 'l'}});  // a row that names itself
  EXPECT_FALSE(read(long_value_field(100, 9 << 8)));

  Raw not_data = data_page({{0, 0, 0, 0, 'q'}});
  not_data[0] = 0x02;
  pages_[10] = not_data;
  EXPECT_FALSE(read(long_value_field(1, 10 << 8)));
  EXPECT_FALSE(read(Raw(11, 0)));  // shorter than its header
}

}  // namespace
}  // namespace kel::legacy
