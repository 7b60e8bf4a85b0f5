// A data file whose writer was killed in the middle of a transaction (a compaction dropping the
// search tables, a journal-mode switch) has a rollback journal beside it. The read-only check that
// every command makes before it opens a file must not refuse the file for that: the journal is
// rolled back to the last commit, as any writing connection would, unless the file may not be
// written at all.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "db/data_file.h"
#include "test_support.h"

namespace kel::db::test {
namespace {

void run(sqlite3* db, const std::string& sql) {
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
}

std::int64_t count(const fs::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::int64_t n = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return n;
}

// `crashed` gets the file and the hot journal of a writer caught in the middle of rewriting every
// body of 200 committed records (a small cache spills the new bodies into the file itself).
void make_crashed_copy(const TempDir& dir, const fs::path& crashed) {
  const fs::path live = copy_template(dir / "live.mdb");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(live.c_str(), &db), SQLITE_OK);
  run(db, "PRAGMA journal_mode=DELETE");
  run(db,
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
      "INSERT INTO ログ(差出人, 内容, Flg) SELECT 'a@example.jp', 'committed ' || printf('%.2000c', 'x'), 0 FROM n");
  // Without syncs the journal's header is whole from the start, as a killed writer's is once it
  // spilled pages into the file.
  run(db, "PRAGMA synchronous=OFF");
  run(db, "PRAGMA cache_size=2");
  run(db, "BEGIN");
  run(db, "UPDATE ログ SET 内容 = 'uncommitted ' || printf('%.2000c', 'y')");
  fs::copy_file(live, crashed);
  fs::copy_file(live.string() + "-journal", crashed.string() + "-journal");
  run(db, "ROLLBACK");
  sqlite3_close(db);
}

TEST(JournalLeftTest, AKilledWritersJournalIsRolledBackUnlessTheFileMayNotBeWritten) {
  struct Row {
    std::string what;
    bool writable;
    DataFileVerdict verdict;
  };
  const Row rows[] = {
      {"a writable file", true, DataFileVerdict::Accepted},
      {"a file without write bits", false, DataFileVerdict::CannotOpen},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    const fs::path crashed = dir / "crashed.mdb";
    make_crashed_copy(dir, crashed);
    const fs::path journal = crashed.string() + "-journal";
    ASSERT_TRUE(fs::exists(journal));
    if (!row.writable) {
      ASSERT_EQ(::chmod(crashed.c_str(), 0444), 0);
    }
    const std::string before = read_bytes(crashed);

    const DataFileTest test = test_data_file(crashed, dir.u16("crashed.mdb"));

    EXPECT_EQ(test.verdict, row.verdict);
    if (row.writable) {
      // Back to the last commit: every body as committed, nothing of the killed transaction.
      EXPECT_FALSE(fs::exists(journal));
      EXPECT_EQ(count(crashed, "SELECT count(*) FROM ログ WHERE 内容 LIKE 'committed %'"), 200);
      EXPECT_EQ(count(crashed, "SELECT count(*) FROM ログ WHERE 内容 LIKE 'uncommitted %'"), 0);
    } else {
      // Left exactly as it was; the message says it cannot be written.
      EXPECT_FALSE(test.in_use);
      EXPECT_EQ(test.error_number, err::kReadOnly);
      EXPECT_TRUE(fs::exists(journal));
      EXPECT_EQ(read_bytes(crashed), before);
    }
  }
}

}  // namespace
}  // namespace kel::db::test
