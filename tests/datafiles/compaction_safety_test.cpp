// Compaction and repair never lose what another program writes, never leave the data file's name
// without a whole file, never run twice at once in a folder, and never replace a backup that
// holds more records without asking.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <system_error>
#include <thread>

#include "data_files_fixture.h"
#include "db/compaction.h"
#include "db/db_error.h"
#include "db/exclusive_hold.h"
#include "db/file_swap.h"
#include "db/folder_lock.h"
#include "db/messages.h"

namespace kel::datafiles::test {
using namespace kel::db;
using namespace kel::db::test;
namespace {

using CompactionSafety = DataFilesTest;

sqlite3* open_raw(const fs::path& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_busy_timeout(db, 5000);
  return db;
}

int exec(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

const char* kInsert =
    "INSERT INTO ログ (差出人, 日時, 件名, Flg, formatno) VALUES ('writer@example.jp', '2002-01-01 00:00:00', "
    "'written', 0, 1)";
// The same row as the program itself writes it (into the mails' table; it runs without triggers).
const char* kProgramInsert =
    "INSERT INTO kel_mail (差出人, 日時, 件名, formatno) VALUES ('writer@example.jp', '2002-01-01 00:00:00', "
    "'written', 1)";

TEST_F(CompactionSafety, AnotherProgramHoldingTheFileIsRefusedAndItsWritesStay) {
  struct Holder {
    const char* name;
    const char* setup;  // what the other program has done when the compaction starts
    bool writes;        // it inserts a row and commits after the refusal
  };
  const Holder holders[] = {
      {"a writer in the middle of its transaction", "BEGIN IMMEDIATE", true},
      {"a program with the file open in WAL mode", "PRAGMA journal_mode=WAL; SELECT count(*) FROM ログ", true},
      {"an exclusive lock", "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", false},
  };
  for (const Holder& holder : holders) {
    for (int mode : {0, 1}) {
      SCOPED_TRACE(std::string(holder.name) + " mode " + std::to_string(mode));
      make_data_file("Kel.mdb", 5);
      ASSERT_TRUE(files_->dbopen(data_path("Kel.mdb")));
      files_->close_DataFile();  // the other program starts on the closed file
      sqlite3* other = open_raw(data_fs("Kel.mdb"));
      ASSERT_EQ(exec(other, holder.setup), SQLITE_OK) << sqlite3_errmsg(other);
      if (holder.writes) {
        ASSERT_EQ(exec(other, kInsert), SQLITE_OK);
      }
      const bool wal = fs::exists(data_fs("Kel.mdb-wal"));
      ui_.messages.clear();

      CompactionResult r = files_->compact_DataFile(mode);
      EXPECT_FALSE(r.succeeded);
      ASSERT_GE(ui_.messages.size(), 1u);  // (an exclusive lock also refuses the reopening)
      EXPECT_EQ(ui_.messages[0], u"処理を中断します。\r\n" + in_use_message(data_path("Kel.mdb")));
      EXPECT_FALSE(fs::exists(data_fs("Kel.BAK")));
      EXPECT_EQ(fs::exists(data_fs("Kel.mdb-wal")), wal);  // the other program's journal stays

      if (holder.writes && std::string(holder.setup).starts_with("BEGIN")) {
        EXPECT_EQ(exec(other, "COMMIT"), SQLITE_OK);
      }
      sqlite3_close(other);
      files_->close_DataFile();
      EXPECT_EQ(row_count(data_fs("Kel.mdb")), holder.writes ? 6 : 5);
      fs::remove(data_fs("Kel.mdb"));
      remove_side_files(data_fs("Kel.mdb"));
    }
  }
}

TEST_F(CompactionSafety, AWriterThatWaitedForTheLockWritesIntoTheRebuiltFile) {
  make_data_file("Kel.mdb", 5);
  const fs::path data = data_fs("Kel.mdb");
  fs::create_directories(data_fs("work"));
  std::int64_t written = 0;
  {
    ExclusiveHold hold(data);
    // The writer opens the file while the compaction holds it, and waits for the lock.
    std::thread writer([&] {
      Database db = Database::open(data);
      db.execute(kProgramInsert);
      written = 1;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    compact_database(hold, data_fs("work") / "rebuilt.mdb");
    hold.make_self_contained();
    swap_in_rebuilt(data, data_fs("work") / "rebuilt.mdb", data_fs("Kel.BAK"), data_fs("work"));
    hold.release();
    writer.join();
  }
  EXPECT_EQ(written, 1);
  EXPECT_EQ(row_count(data), 6);  // the writer's row is in the data file, not only in the backup
  EXPECT_EQ(row_count(data_fs("Kel.BAK")), 5);
}

TEST_F(CompactionSafety, TheDataFileNameNamesAWholeFileAtEveryStepOfTheSwap) {
  make_data_file("Kel.mdb", 8);
  make_data_file("Kel.BAK", 3);
  ASSERT_TRUE(files_->dbopen(data_path("Kel.mdb")));
  std::vector<SwapStep> seen;
  files_->on_swap_step = [&](SwapStep step) {
    seen.push_back(step);
    const std::string head = read_bytes(data_fs("Kel.mdb")).substr(0, 16);
    EXPECT_EQ(head, std::string("SQLite format 3\0", 16));
    EXPECT_GT(fs::file_size(data_fs("Kel.mdb")), 4096u);
    EXPECT_TRUE(fs::exists(data_fs("Kel.BAK")));
  };
  EXPECT_TRUE(files_->compact_DataFile(0).succeeded);
  EXPECT_EQ(seen, (std::vector<SwapStep>{SwapStep::BackupLinked, SwapStep::BackupNamed, SwapStep::Replaced}));

  // A failure (or a kill) between the steps leaves the data file whole and usable.
  for (SwapStep stop : {SwapStep::BackupLinked, SwapStep::BackupNamed}) {
    SCOPED_TRACE(static_cast<int>(stop));
    files_->on_swap_step = [&](SwapStep step) {
      if (step == stop) throw std::system_error(std::make_error_code(std::errc::io_error), "interrupted");
    };
    ui_.messages.clear();
    EXPECT_FALSE(files_->compact_DataFile(0).succeeded);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].find(u"処理を中断します。\r\nファイルを置き換えることができません。"), 0u);
    EXPECT_EQ(files_->bound_path(), data_path("Kel.mdb"));
    EXPECT_EQ(files_->baseSet().record_count(), 8);
    EXPECT_EQ(row_count(data_fs("Kel.BAK")), 8);
  }
  files_->on_swap_step = {};
  ui_.messages.clear();
  EXPECT_TRUE(files_->compact_DataFile(0).succeeded);
  EXPECT_TRUE(ui_.messages.empty()) << utf8::from_utf16(ui_.messages.front());
  // No work folder is left behind.
  for (const auto& e : fs::directory_iterator(data_fs("")))
    EXPECT_NE(e.path().filename().string().rfind(".kelkel-compact-", 0), 0u) << e.path();
}

TEST_F(CompactionSafety, ASecondRunInTheSameFolderIsRefusedAndLeavesTheFirstRunsWork) {
  make_data_file("Kel.mdb", 4);
  ASSERT_TRUE(files_->dbopen(data_path("Kel.mdb")));
  fs::create_directories(data_fs(".kelkel-compact-first"));
  write_bytes(data_fs(".kelkel-compact-first") / "rebuilt.mdb", "the first run's work");
  {
    FolderLock first(data_fs(""));
    ASSERT_TRUE(first.held());
    for (int mode : {0, 1}) {
      ui_.messages.clear();
      EXPECT_FALSE(files_->compact_DataFile(mode).succeeded);
      ASSERT_EQ(ui_.messages.size(), 1u);
      EXPECT_EQ(ui_.messages[0], u"処理を中断します。\r\n" + std::u16string(kCompactionRunningText));
      EXPECT_TRUE(fs::exists(data_fs(".kelkel-compact-first") / "rebuilt.mdb"));
      EXPECT_FALSE(fs::exists(data_fs("Kel.BAK")));
    }
  }
  // Once the first run has ended, its leftovers go.
  EXPECT_TRUE(files_->compact_DataFile(0).succeeded);
  EXPECT_FALSE(fs::exists(data_fs(".kelkel-compact-first")));
}

TEST_F(CompactionSafety, ABackupHoldingMoreRecordsIsReplacedOnlyWhenThePersonAgrees) {
  make_data_file("Kel.mdb", 5);
  make_data_file("Kel.BAK", 20);
  ASSERT_TRUE(files_->dbopen(data_path("Kel.mdb")));
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    ui_.messages.clear();
    ui_.questions.clear();
    ui_.answers = {Answer::No};
    CompactionResult r = files_->compact_DataFile(mode);
    EXPECT_FALSE(r.succeeded);
    EXPECT_TRUE(r.backup_kept);
    ASSERT_EQ(ui_.questions.size(), 1u);
    EXPECT_EQ(ui_.questions[0], replace_backup_question(from_fs_path(data_fs("Kel.BAK")), 20, 5));
    EXPECT_EQ(ui_.messages.back(), u"処理を中断します。\r\n" + std::u16string(kBackupKeptText));
    EXPECT_EQ(row_count(data_fs("Kel.BAK")), 20);
    EXPECT_EQ(files_->baseSet().record_count(), 5);
  }
  ui_.answers = {Answer::Yes};
  EXPECT_TRUE(files_->compact_DataFile(0).succeeded);
  EXPECT_EQ(row_count(data_fs("Kel.BAK")), 5);
  // A backup no larger than the new file goes without a question.
  ui_.questions.clear();
  EXPECT_TRUE(files_->compact_DataFile(0).succeeded);
  EXPECT_TRUE(ui_.questions.empty());
}

}  // namespace
}  // namespace kel::datafiles::test
