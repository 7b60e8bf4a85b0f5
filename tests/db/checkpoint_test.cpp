// The background checkpoint: the main connection goes on writing while another connection copies
// the journal into the file; once a checkpoint has finished, the next write starts the journal
// over, so it does not grow without end; after close the file stands whole on its own.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "db/connection.h"
#include "test_support.h"

namespace kel::db::test {
namespace {

namespace fs = std::filesystem;

int count_rows(const fs::path& file, const std::string& check_sql) {
  sqlite3* raw = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(raw, check_sql.c_str(), -1, &s, nullptr), SQLITE_OK);
  int value = -1;
  if (sqlite3_step(s) == SQLITE_ROW) value = sqlite3_column_int(s, 0);
  sqlite3_finalize(s);
  sqlite3_close(raw);
  return value;
}

TEST(CheckpointTest, WritesGoOnWhileTheJournalIsCopiedAndTheClosedFileIsWhole) {
  TempDir dir;
  const fs::path file = copy_template(dir / "Kel.mdb");
  {
    auto c = Connection::open(file, false);
    c->exec("PRAGMA wal_autocheckpoint=0");
    c->exec("CREATE TABLE t (v BLOB)");
    for (int round = 0; round < 4; ++round) {
      if (round == 2) c->wait_for_checkpoint();  // finished: the next write starts the journal over
      c->exec("BEGIN");
      c->exec(
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
          "INSERT INTO t SELECT randomblob(3000) FROM n");
      c->exec("COMMIT");
      c->checkpoint_in_background();  // the previous one, if still running, is waited for
    }
    // Rounds 0 and 1 overlap their checkpoints and append; round 2 starts over, round 3 appends.
    c->wait_for_checkpoint();
    EXPECT_LT(fs::file_size(dir / "Kel.mdb-wal"), 3u * 2000 * 3000);
    c->close();
  }
  EXPECT_FALSE(fs::exists(dir / "Kel.mdb-wal"));
  EXPECT_EQ(count_rows(file, "SELECT count(*) FROM t"), 8000);
  EXPECT_EQ(count_rows(file, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0);
}

}  // namespace
}  // namespace kel::db::test
