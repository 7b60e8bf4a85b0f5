// Repair of damaged data files: whatever the damage, every row that can still be read by its ID
// is kept (with its values), and the rows an index names but that cannot be read are counted.
// Compaction of a damaged file is refused before anything is written.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "db/compaction.h"
#include "db/db_error.h"
#include "db/exclusive_hold.h"
#include "earlier_layout.h"
#include "test_support.h"

namespace kel::db::test {
namespace {

namespace fs = std::filesystem;

constexpr int kRows = 3000;  // rows of about 700 bytes: the table's tree has inner pages below its root

sqlite3* open_raw(const fs::path& path, int flags = SQLITE_OPEN_READONLY) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  return db;
}

// The rows through "ログ" as the sqlite3 tool writes them, every third one marked; the file has
// the template's layout, or the earlier one (the mails and marks in the table "ログ").
void make_rows(const fs::path& path, bool earlier = false) {
  if (earlier)
    kel::test::make_earlier_layout_file(path);
  else
    copy_template(path);
  sqlite3* db = open_raw(path, SQLITE_OPEN_READWRITE);
  ASSERT_EQ(sqlite3_exec(db,
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                         "INSERT INTO ログ (差出人, 日時, 宛先, 件名, 内容, Flg, formatno) "
                         "SELECT 'from' || i || '@example.jp', '2001-02-03 04:05:06', 'to@example.jp', '件名 ' || i, "
                         "printf('%.600c', '本') || i, i % 3 = 0, 1 FROM n",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

// Page numbers of the table of the mails ("kel_mail", or "ログ" of the earlier layout) of one
// kind ('leaf' or 'internal'), the root left out.
std::vector<std::int64_t> log_pages(const fs::path& path, const std::string& kind) {
  sqlite3* db = open_raw(path);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT pageno FROM dbstat WHERE name = (SELECT name FROM sqlite_master WHERE type = 'table' AND "
                     "name IN ('kel_mail', 'ログ')) AND pagetype = ?1 AND path <> '/' ORDER BY pageno",
                     -1, &s, nullptr);
  sqlite3_bind_text(s, 1, kind.c_str(), -1, SQLITE_TRANSIENT);
  std::vector<std::int64_t> pages;
  while (sqlite3_step(s) == SQLITE_ROW) pages.push_back(sqlite3_column_int64(s, 0));
  sqlite3_finalize(s);
  sqlite3_close(db);
  return pages;
}

void overwrite(const fs::path& path, std::int64_t offset, std::size_t length) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  std::string garbage(length, '\0');
  for (std::size_t i = 0; i < length; ++i) garbage[i] = static_cast<char>(i * 31 + 7);
  f.write(garbage.data(), garbage.size());
}

// The row id of the middle cell of a leaf page becomes 16383 (a two-byte varint, so the cell
// keeps its length): the page's keys are out of order.
void garbage_row_id(const fs::path& path) {
  const std::vector<std::int64_t> leaves = log_pages(path, "leaf");
  const std::int64_t page = leaves[leaves.size() / 2];
  std::string bytes = read_bytes(path).substr((page - 1) * 4096, 4096);
  auto be16 = [&](std::size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
  };
  const int cells = be16(3);
  std::size_t at = be16(8 + 2 * (cells / 2));
  while (static_cast<unsigned char>(bytes[at]) & 0x80) ++at;  // the payload size
  ++at;
  ASSERT_TRUE(static_cast<unsigned char>(bytes[at]) & 0x80);  // a two-byte row id
  ASSERT_FALSE(static_cast<unsigned char>(bytes[at + 1]) & 0x80);
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp((page - 1) * 4096 + at);
  f.write("\xFF\x7F", 2);
}

std::string text_of(sqlite3_stmt* s, int column) {
  const unsigned char* text = sqlite3_column_text(s, column);
  return text ? reinterpret_cast<const char*>(text) : "";
}

// What a reader that looks rows up one by one by ID gets: ID -> subject and mark (" ?" where the
// mark cannot be read, as when a cut-off file lost the marks' table).
std::map<std::int64_t, std::string> readable_by_id(const fs::path& path) {
  std::map<std::int64_t, std::string> rows;
  sqlite3* db = open_raw(path);
  sqlite3_exec(db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);  // reads a cut-off file too
  sqlite3_stmt* probe = nullptr;
  sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE name = 'kel_mail'", -1, &probe, nullptr);
  const bool two_tables = sqlite3_step(probe) == SQLITE_ROW;
  sqlite3_finalize(probe);
  sqlite3_stmt* subject = nullptr;
  sqlite3_stmt* mark = nullptr;
  sqlite3_prepare_v2(db,
                     two_tables ? "SELECT coalesce(件名, '') FROM kel_mail WHERE ID = ?1"
                                : "SELECT coalesce(件名, '') FROM ログ WHERE ID = ?1",
                     -1, &subject, nullptr);
  sqlite3_prepare_v2(
      db, two_tables ? "SELECT EXISTS (SELECT 1 FROM kel_mark WHERE id = ?1)" : "SELECT Flg FROM ログ WHERE ID = ?1",
      -1, &mark, nullptr);
  for (std::int64_t id = 1; id <= kRows + 10; ++id) {
    sqlite3_reset(subject);
    sqlite3_bind_int64(subject, 1, id);
    if (sqlite3_step(subject) != SQLITE_ROW) continue;
    std::string flg = "?";
    if (mark) {
      sqlite3_reset(mark);
      sqlite3_bind_int64(mark, 1, id);
      if (sqlite3_step(mark) == SQLITE_ROW) flg = text_of(mark, 0);
    }
    rows[id] = text_of(subject, 0) + " " + flg;
  }
  sqlite3_finalize(subject);
  sqlite3_finalize(mark);
  sqlite3_close(db);
  return rows;
}

std::map<std::int64_t, std::string> all_rows(const fs::path& path) {
  std::map<std::int64_t, std::string> rows;
  sqlite3* db = open_raw(path);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT ID, coalesce(件名, '') || ' ' || Flg FROM ログ", -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW) rows[sqlite3_column_int64(s, 0)] = text_of(s, 1);
  sqlite3_finalize(s);
  sqlite3_close(db);
  return rows;
}

bool integrity_ok(const fs::path& path) {
  sqlite3* db = open_raw(path);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
  bool ok =
      sqlite3_step(s) == SQLITE_ROW && std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) == "ok";
  sqlite3_finalize(s);
  sqlite3_close(db);
  return ok;
}

struct Damage {
  const char* name;
  std::function<void(const fs::path&)> apply;
  bool some_unreadable;       // rows the indexes name are lost with the damage
  bool earlier_only = false;  // the damage leaves a file of the two tables' layout without its schema
};

TEST(Salvage, RepairKeepsEveryRowThatCanBeReadByItsId) {
  const Damage damages[] = {
      {"garbage row id in a leaf", garbage_row_id, false},
      {"1,500 bytes overwritten at two leaf pages",
       [](const fs::path& p) {
         const std::vector<std::int64_t> leaves = log_pages(p, "leaf");
         overwrite(p, (leaves[leaves.size() / 4] - 1) * 4096 + 1000, 1500);
         overwrite(p, (leaves[leaves.size() * 3 / 4] - 1) * 4096 + 1000, 1500);
       },
       true},
      {"a bad inner page",
       [](const fs::path& p) {
         const std::vector<std::int64_t> inner = log_pages(p, "internal");
         ASSERT_FALSE(inner.empty());
         overwrite(p, (inner.front() - 1) * 4096, 4096);
       },
       true},
      {"a truncated file", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) * 8 / 10); }, true},
      // A compacted file keeps its indexes behind the table: cut short, it loses them with the
      // table's last rows, and only the highest id given out tells of those rows. (With the mails
      // and marks in two tables the schema no longer fits its first page; a compacted file keeps
      // the rest of the schema last, so cut short it names no table that any reader could read.)
      {"a compacted file cut short",
       [](const fs::path& p) {
         const fs::path packed = p.parent_path() / "packed.mdb";
         sqlite3* db = open_raw(p, SQLITE_OPEN_READWRITE);
         ASSERT_EQ(sqlite3_exec(db, ("VACUUM INTO '" + packed.string() + "'").c_str(), nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(db);
         fs::rename(packed, p);
         fs::resize_file(p, fs::file_size(p) * 6 / 10);
       },
       true, true},
  };
  for (const bool earlier : {false, true})
    for (const Damage& damage : damages) {
      if (damage.earlier_only && !earlier) continue;
      SCOPED_TRACE(std::string(damage.name) + (earlier ? " (earlier layout)" : ""));
      TempDir dir;
      const fs::path file = dir / "Damaged.mdb";
      make_rows(file, earlier);
      damage.apply(file);
      ASSERT_FALSE(integrity_ok(file));
      const std::map<std::int64_t, std::string> readable = readable_by_id(file);
      ASSERT_GT(readable.size(), 0u);

      ExclusiveHold hold(file);
      const RepairOutcome outcome = repair_database(hold, template_file(), dir / "Rebuilt.mdb");
      hold.release();
      EXPECT_TRUE(outcome.damaged);
      EXPECT_TRUE(integrity_ok(dir / "Rebuilt.mdb"));
      const std::map<std::int64_t, std::string> kept = all_rows(dir / "Rebuilt.mdb");
      EXPECT_EQ(outcome.records_saved, static_cast<std::int64_t>(kept.size()));
      for (const auto& [id, subject] : readable) {
        auto it = kept.find(id);
        ASSERT_NE(it, kept.end()) << "ID " << id << " was readable";
        if (subject.ends_with(" ?"))
          EXPECT_EQ(it->second.substr(0, subject.size() - 1), subject.substr(0, subject.size() - 1));
        else
          EXPECT_EQ(it->second, subject);
      }
      EXPECT_GE(kept.size(), readable.size());
      // Kept and unreadable together never count more rows than the file had.
      EXPECT_LE(outcome.records_saved + outcome.records_unreadable, kRows);
      if (damage.some_unreadable)
        EXPECT_GT(outcome.records_unreadable, 0);
      else
        EXPECT_EQ(outcome.records_saved, kRows);
    }
}

TEST(Salvage, CompactionOfADamagedFileIsRefusedAndTheFileStaysByteForByte) {
  TempDir dir;
  const fs::path file = dir / "Damaged.mdb";
  make_rows(file);
  const std::vector<std::int64_t> leaves = log_pages(file, "leaf");
  overwrite(file, (leaves[leaves.size() / 2] - 1) * 4096, 4096);
  const std::string before = read_bytes(file);
  {
    ExclusiveHold hold(file);
    try {
      compact_database(hold, dir / "New.mdb");
      ADD_FAILURE() << "a damaged file was compacted";
    } catch (const DbError& e) {
      EXPECT_EQ(e.number(), err::kCorrupt);
    }
  }
  EXPECT_TRUE(read_bytes(file) == before);
  EXPECT_FALSE(fs::exists(dir / "New.mdb"));
}

}  // namespace
}  // namespace kel::db::test
