// Reading legacy files through libmdb: the hard rows of sample_jet4.mdb value by value, the real
// Jet 3 and Jet 4 files of the corpus (code page 932 in nwind_sjis.mdb), and damaged files.

#include "legacy/legacy_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "legacy_expected.h"
#include "test_support.h"

namespace kel::legacy {
namespace {

using namespace kel::legacy::test;
using db::test::jet_corpus;
using db::test::read_bytes;
using db::test::TempDir;
using db::test::write_bytes;
namespace fs = std::filesystem;

fs::path own_fixture() { return fs::path(KEL_TEST_DATA_DIR) / "kel_tables_jet4.mdb"; }

#define REQUIRE_CORPUS(file)                                                                     \
  if (!fs::exists(jet_corpus() / (file))) GTEST_SKIP() << "legacy corpus not found: " << (file); \
  static_assert(true)

std::vector<std::vector<db::Value>> all_rows(LegacyFile& file, std::u16string_view table) {
  LegacyTable t = file.open_table(table);
  std::vector<std::vector<db::Value>> rows;
  std::vector<db::Value> values;
  while (t.next_row(values)) rows.push_back(values);
  return rows;
}

// Compares row by row; a long text that differs is reported by its first differing place.
void expect_rows(const std::vector<std::vector<db::Value>>& actual,
                 const std::vector<std::vector<db::Value>>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) {
    ASSERT_EQ(actual[r].size(), expected[r].size()) << "row " << r;
    for (std::size_t c = 0; c < expected[r].size(); ++c) {
      const db::Value& a = actual[r][c];
      const db::Value& e = expected[r][c];
      if (a == e) continue;
      if (a.kind() == db::Value::Kind::Text && e.kind() == db::Value::Kind::Text) {
        const std::u16string &at = a.text(), &et = e.text();
        std::size_t i = 0;
        while (i < at.size() && i < et.size() && at[i] == et[i]) ++i;
        ADD_FAILURE() << "row " << r << " column " << c << ": lengths " << at.size() << " / " << et.size()
                      << ", first difference at " << i;
      } else {
        ADD_FAILURE() << "row " << r << " column " << c << ": " << utf8::from_utf16(a.to_text()) << " (kind "
                      << static_cast<int>(a.kind()) << "), expected " << utf8::from_utf16(e.to_text()) << " (kind "
                      << static_cast<int>(e.kind()) << ")";
      }
    }
  }
}

TEST(LegacyFile, SampleJet4EveryRowExactly) {
  REQUIRE_CORPUS("sample_jet4.mdb");
  LegacyFile file = LegacyFile::open(jet_corpus() / "sample_jet4.mdb");
  EXPECT_EQ(file.jet_version(), 4);
  EXPECT_EQ(file.table_names(), std::vector<std::u16string>{u"ログ"});
  LegacyTable log = file.open_table(u"ログ");
  std::vector<std::u16string> names;
  for (const LegacyColumn& c : log.columns()) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"ID", u"差出人", u"日時", u"宛先", u"ＣＣ", u"件名", u"内容", u"Flg",
                                                u"formatno"}));
  EXPECT_EQ(log.row_count(), 206u);
  expect_rows(all_rows(file, u"ログ"), sample_jet4_rows());
}

TEST(LegacyFile, OwnFixtureWithAllThreeTables) {
  LegacyFile file = LegacyFile::open(own_fixture());
  EXPECT_EQ(file.table_names(), (std::vector<std::u16string>{u"ログ", u"format", u"名称"}));
  expect_rows(all_rows(file, u"ログ"), kel_tables_log_rows());
  expect_rows(all_rows(file, u"名称"), kel_tables_name_rows());
  const auto formats = all_rows(file, u"FORMAT");  // names ignore case
  ASSERT_EQ(formats.size(), 2u);
  LegacyTable format = file.open_table(u"format");
  EXPECT_EQ(formats[1][format.find_column(u"name")], text(u"旧ログ形式 𠮷"));
  EXPECT_EQ(formats[1][format.find_column(u"check")], text(u"■受信"));
  EXPECT_EQ(formats[1][format.find_column(u"コード変換")], db::Value());
  EXPECT_EQ(formats[0][format.find_column(u"check")], text(u""));
  EXPECT_EQ(formats[0][format.find_column(u"巡回")], db::Value(true));
  EXPECT_EQ(formats[0][format.find_column(u"名称2")], id(7));
}

TEST(LegacyFile, RealJet3AndJet4Files) {
  REQUIRE_CORPUS("test_data_V1997_testV1997.mdb");
  // Table1 of the Jet 3 and the Jet 4 test files: text, byte, integer, long, double, date,
  // currency and yes/no.
  const std::vector<db::Value> first = {
      text(u"a"),     text(u"b"),      id(0), id(0), id(0), db::Value(0.0), date(1981, 12, 12, 0, 0, 0),
      db::Value(0.0), db::Value(false)};
  const std::vector<db::Value> second = {
      text(u"abcdefg"),   text(u"hijklmnop"),         id(2),          id(222),        id(333333333),
      db::Value(444.555), date(1974, 9, 21, 0, 0, 0), db::Value(3.5), db::Value(true)};
  LegacyFile jet3 = LegacyFile::open(jet_corpus() / "test_data_V1997_testV1997.mdb");
  EXPECT_EQ(jet3.jet_version(), 3);
  expect_rows(all_rows(jet3, u"Table1"), {first, second});
  LegacyFile jet4 = LegacyFile::open(jet_corpus() / "test_data_V2000_testV2000.mdb");
  EXPECT_EQ(jet4.jet_version(), 4);
  expect_rows(all_rows(jet4, u"Table1"), {second, first});

  // Text written by the desktop program with its Unicode compression.
  LegacyFile unicode = LegacyFile::open(jet_corpus() / "test_data_V2003_testUnicodeCompV2003.mdb");
  const auto rows = all_rows(unicode, u"Table");
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[1][1], text(u"ääkkösiä"));
  EXPECT_EQ(rows[2][1], text(u"Мир"));
  EXPECT_EQ(rows[3][1], text(u"ϰαὶ τ\u1F79τ' ἐγὼ Κ\u1F7Bϰλωπα"));
  EXPECT_EQ(rows[4][1], text(u"漢字仮名交じり文"));

  // Years the library's own date text loses.
  LegacyFile dates = LegacyFile::open(jet_corpus() / "DateTestDatabase.mdb");
  const auto date_rows = all_rows(dates, u"DateTest");
  ASSERT_EQ(date_rows.size(), 6u);
  EXPECT_EQ(date_rows[1][1], date(9999, 1, 1, 0, 0, 0));
  EXPECT_EQ(date_rows[2][1], date(1898, 1, 1, 0, 0, 0));
  EXPECT_EQ(date_rows[2][3], date(1900, 1, 1, 0, 0, 0));
  EXPECT_EQ(date_rows[3][1], date(632, 1, 1, 0, 0, 0));
  EXPECT_EQ(date_rows[5][4], text(u"New line\r\nin field"));
}

TEST(LegacyFile, Jet3CodePage932) {
  REQUIRE_CORPUS("nwind_sjis.mdb");
  LegacyFile file = LegacyFile::open(jet_corpus() / "nwind_sjis.mdb");
  EXPECT_EQ(file.jet_version(), 3);
  EXPECT_EQ(file.code_page(), 932);
  LegacyTable customers = file.open_table(u"Customers");
  std::vector<db::Value> row;
  ASSERT_TRUE(customers.next_row(row));
  EXPECT_EQ(row[0], text(u"ALFKI"));
  EXPECT_EQ(row[1], text(u"①㈱テスト\uFF5E髙ABCDE"));  // NEC and IBM extensions of CP932
  // Every row of the largest table, with its memo and picture columns.
  for (const char16_t* table : {u"Order Details", u"Orders", u"Employees", u"Categories"}) {
    LegacyTable t = file.open_table(table);
    while (t.next_row(row)) {
    }
    EXPECT_EQ(t.rows_read(), t.row_count()) << utf8::from_utf16(table);
  }
  // The same file in its own code page 1252.
  REQUIRE_CORPUS("nwind.mdb");
  LegacyFile latin = LegacyFile::open(jet_corpus() / "nwind.mdb");
  EXPECT_EQ(latin.code_page(), 1252);
  LegacyTable orders = latin.open_table(u"Orders");
  bool found = false;
  while (orders.next_row(row) && !found) found = row[8] == text(u"Toms Spezialitäten");
  EXPECT_TRUE(found);
}

TEST(LegacyFile, NotALegacyFileOrMissing) {
  TempDir dir;
  write_bytes(dir / "text.mdb", "just some text, not a database");
  EXPECT_FALSE(is_legacy_file(dir / "text.mdb"));
  EXPECT_FALSE(is_legacy_file(dir / "missing.mdb"));
  EXPECT_TRUE(is_legacy_file(own_fixture()));
  EXPECT_THROW(LegacyFile::open(dir / "text.mdb"), LegacyError);
  EXPECT_THROW(LegacyFile::open(dir / "missing.mdb"), LegacyError);
  LegacyFile file = LegacyFile::open(own_fixture());
  EXPECT_THROW(file.open_table(u"nothing"), LegacyError);
}

// Row slots of a page carry flags: 0x4000 with 0x8000 is a deleted row; a row that grew out of its
// page leaves a pointer (0x4000) and lives on another page of the table, marked 0x8000 there.
TEST(LegacyFile, DeletedAndMovedRows) {
  constexpr std::size_t kPage = 4096;
  constexpr std::size_t kLogPage = 7, kMapPage = 3, kLogDefinition = 4;  // of kel_tables_jet4.mdb
  const std::string bytes = read_bytes(own_fixture());
  auto u16 = [](const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
  };
  auto put16 = [](std::string& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
  };
  const std::size_t slots = kLogPage * kPage + 14;
  ASSERT_EQ(u16(bytes, kLogPage * kPage + 12), 3);  // the three rows of "ログ"
  TempDir dir;

  // The second row (ID 7) deleted, the table's row count lowered with it.
  std::string deleted = bytes;
  put16(deleted, slots + 2, u16(deleted, slots + 2) | 0xC000);
  put16(deleted, kLogDefinition * kPage + 16, 2);
  write_bytes(dir / "deleted.mdb", deleted);
  LegacyFile with_deletion = LegacyFile::open(dir / "deleted.mdb");
  const auto remaining = all_rows(with_deletion, u"ログ");
  ASSERT_EQ(remaining.size(), 2u);
  EXPECT_EQ(remaining[0][0], id(3));
  EXPECT_EQ(remaining[1][0], id(10));

  // The second row moved to a new page 11 of the table, a pointer left in its place.
  std::string moved = bytes;
  const std::size_t start = u16(bytes, slots + 2) & 0x1FFF, end = u16(bytes, slots) & 0x1FFF;
  const std::string row = bytes.substr(kLogPage * kPage + start, end - start);
  std::string page(kPage, '\0');
  page[0] = 0x01;
  page[1] = 0x01;
  page[4] = static_cast<char>(kLogDefinition);
  put16(page, 12, 1);
  put16(page, 14, static_cast<std::uint16_t>((kPage - row.size()) | 0x8000));
  page.replace(kPage - row.size(), row.size(), row);
  moved += page;
  const std::size_t at = kLogPage * kPage + start;
  moved[at] = 0;  // row 0 of page 11
  moved[at + 1] = 11;
  moved[at + 2] = 0;
  moved[at + 3] = 0;
  put16(moved, slots + 2, static_cast<std::uint16_t>(start | 0x4000));
  // Page 11 joins the table's page maps (the maps that hold page 7).
  const std::size_t maps = u16(bytes, kMapPage * kPage + 12);
  for (std::size_t i = 0; i < maps; ++i) {
    const std::size_t map = kMapPage * kPage + (u16(bytes, kMapPage * kPage + 14 + 2 * i) & 0x1FFF);
    if (bytes[map] == 0 && (static_cast<std::uint8_t>(bytes[map + 5]) & 0x80) != 0) moved[map + 6] |= 0x08;
  }
  write_bytes(dir / "moved.mdb", moved);
  LegacyFile with_move = LegacyFile::open(dir / "moved.mdb");
  auto rows = all_rows(with_move, u"ログ");
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[0].integer() < b[0].integer(); });
  expect_rows(rows, kel_tables_log_rows());
}

// Damaged copies: cut short or with pages of random bytes. Reading either works or throws
// LegacyError with a message; it never crashes.
TEST(LegacyFile, DamagedFilesGiveAClearError) {
  const fs::path source =
      fs::exists(jet_corpus() / "sample_jet4.mdb") ? jet_corpus() / "sample_jet4.mdb" : own_fixture();
  const std::string bytes = read_bytes(source);
  TempDir dir;
  std::mt19937 random(14);
  std::vector<std::string> damaged;
  for (std::size_t size :
       {std::size_t{40}, std::size_t{4096}, std::size_t{3 * 4096}, bytes.size() / 2, bytes.size() - 4096})
    damaged.push_back(bytes.substr(0, size));
  for (int k = 0; k < 20; ++k) {
    std::string copy = bytes;
    const std::size_t pages = copy.size() / 4096;
    for (int n = 0; n < 3; ++n) {
      const std::size_t page = 1 + random() % (pages - 1);
      for (std::size_t i = 0; i < 4096; ++i) copy[page * 4096 + i] = static_cast<char>(random());
    }
    damaged.push_back(copy);
  }
  int errors = 0;
  for (std::size_t k = 0; k < damaged.size(); ++k) {
    const fs::path path = dir / ("damaged" + std::to_string(k) + ".mdb");
    write_bytes(path, damaged[k]);
    try {
      LegacyFile file = LegacyFile::open(path);
      for (const std::u16string& name : file.table_names()) {
        LegacyTable table = file.open_table(name);
        std::vector<db::Value> row;
        while (table.next_row(row)) {
        }
      }
    } catch (const LegacyError& e) {
      ++errors;
      EXPECT_FALSE(e.text().empty());
      EXPECT_NE(e.text().find(u"壊れて"), std::u16string::npos) << utf8::from_utf16(e.text());
    }
  }
  EXPECT_GE(errors, 5);  // the cut files at least
}

}  // namespace
}  // namespace kel::legacy
