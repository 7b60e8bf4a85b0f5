#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "app/recent_files.h"
#include "data_files_fixture.h"
#include "db/db_error.h"
#include "db/messages.h"

namespace kel::datafiles::test {
using namespace kel::db;
using namespace kel::db::test;
namespace {

using Compaction = DataFilesTest;

struct LeafPage {
  std::int64_t number;  // 1-based
  std::int64_t rows;
};

// The leaf pages of the table b-tree of the mails (the pages that hold its rows).
std::vector<LeafPage> log_leaf_pages(const fs::path& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT pageno, ncell FROM dbstat WHERE name = 'kel_mail' AND pagetype = 'leaf' ORDER BY pageno",
                     -1, &s, nullptr);
  std::vector<LeafPage> pages;
  while (sqlite3_step(s) == SQLITE_ROW) pages.push_back({sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1)});
  sqlite3_finalize(s);
  sqlite3_close(db);
  return pages;
}

void overwrite_page(const fs::path& path, std::int64_t page, char fill) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp((page - 1) * 4096);
  std::string garbage(4096, fill);
  for (std::size_t i = 0; i < garbage.size(); i += 7) garbage[i] = static_cast<char>(i * 31);
  f.write(garbage.data(), garbage.size());
}

bool integrity_ok(const fs::path& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
  bool ok =
      sqlite3_step(s) == SQLITE_ROW && std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) == "ok";
  sqlite3_finalize(s);
  sqlite3_close(db);
  return ok;
}

TEST_F(Compaction, NothingHappensWithoutAnOpenDataFile) {
  for (int mode : {0, 1}) {
    CompactionResult r = files_->compact_DataFile(mode);
    EXPECT_FALSE(r.ran);
  }
  EXPECT_FALSE(fs::exists(dir_ / "home" / "rec_m78.mdb"));
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(Compaction, TwoRunsInARowLeaveTheRebuiltFileAndTheLastBackup) {
  make_data_file("Kel.mdb", 50);
  ASSERT_TRUE(files_->dbopen(data_path("Kel.mdb")));
  const RecentFiles recent_before = settings_.recentFiles;
  // Deleting rows leaves free pages that compaction gives back.
  {
    RecordSet set = files_->baseSet().open_record_set();
    for (int i = 0; i < 40; ++i) {
      set.move_first();
      set.delete_current();
    }
  }
  files_->close_DataFile();
  const auto size_before = fs::file_size(data_fs("Kel.mdb"));
  ASSERT_TRUE(files_->dbopen(data_path("Kel.mdb")));

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    int bound_scratch = 0;
    files_->on_bound = [&](const std::u16string& path) {
      if (path == files_->scratch_path()) ++bound_scratch;
    };
    CompactionResult r = files_->compact_DataFile(0);
    EXPECT_TRUE(r.ran);
    EXPECT_TRUE(r.succeeded);
    EXPECT_EQ(bound_scratch, 1);  // the scratch file stood in for the data file
    EXPECT_TRUE(ui_.messages.empty());
    EXPECT_TRUE(fs::exists(dir_ / "home" / "rec_m78.mdb"));
    EXPECT_TRUE(fs::exists(data_fs("Kel.BAK")));
    EXPECT_FALSE(fs::exists(data_fs("KelNEW.mdb")));
    EXPECT_TRUE(fs::exists(data_fs("Kel.mdb")));  // the data file keeps its own name
    EXPECT_EQ(files_->bound_path(), data_path("Kel.mdb"));
    EXPECT_EQ(files_->baseSet().record_count(), 10);
    EXPECT_EQ(settings_.recentFiles, recent_before);
    EXPECT_EQ(searches_cleared_, run);
    EXPECT_EQ(files_->caption(), u"KelKel [ Kel ] ");
  }
  EXPECT_LT(fs::file_size(data_fs("Kel.mdb")), size_before);
  EXPECT_EQ(row_count(data_fs("Kel.BAK")), 10);  // the second run's backup is the first run's result
}

TEST_F(Compaction, APersonsFilesBesideTheDataFileAreKeptAndTheNameKeepsItsCase) {
  make_data_file("Mixed.Mdb", 5);
  // "MixedNEW.mdb" is an ordinary name for a data file of one's own.
  make_data_file("MixedNEW.mdb", 7);
  write_bytes(data_fs("Mixed.BAK"), "old backup");
  // What an interrupted run left in its work folder goes.
  fs::create_directories(data_fs(".kelkel-compact-AbC123"));
  write_bytes(data_fs(".kelkel-compact-AbC123") / "rebuilt.mdb", "left over by an interrupted run");
  ASSERT_TRUE(files_->dbopen(data_path("Mixed.Mdb")));
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    CompactionResult r = files_->compact_DataFile(mode);
    EXPECT_TRUE(r.succeeded);
    EXPECT_EQ(row_count(data_fs("MixedNEW.mdb")), 7);
    EXPECT_TRUE(fs::exists(data_fs("Mixed.Mdb")));
    EXPECT_EQ(row_count(data_fs("Mixed.Mdb")), 5);
    EXPECT_EQ(row_count(data_fs("Mixed.BAK")), 5);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data_fs(""))) {
      const std::string name = e.path().filename().string();
      if (!name.ends_with("-wal") && !name.ends_with("-shm")) names.push_back(name);  // of the open file
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Mixed.BAK", "Mixed.Mdb", "MixedNEW.mdb"}));
  }
  EXPECT_EQ(files_->TreeView().size(), 3u);  // the two data files are listed
}

TEST_F(Compaction, AReadOnlyDataFileIsRefusedAndStaysAsItWas) {
  make_data_file("Kel.mdb", 5);
  ASSERT_TRUE(files_->dbopen(data_path("Kel.mdb")));
  ::chmod(data_fs("Kel.mdb").c_str(), 0444);
  const std::string before = read_bytes(data_fs("Kel.mdb"));
  for (int mode : {0, 1}) {
    ui_.messages.clear();
    CompactionResult r = files_->compact_DataFile(mode);
    EXPECT_FALSE(r.succeeded);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0], u"処理を中断します。\r\n" + describe_error(err::kReadOnly));
    EXPECT_TRUE(read_bytes(data_fs("Kel.mdb")) == before);
    EXPECT_EQ(fs::status(data_fs("Kel.mdb")).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_FALSE(fs::exists(data_fs("Kel.BAK")));
    EXPECT_EQ(files_->bound_path(), data_path("Kel.mdb"));
  }
}

TEST_F(Compaction, RepairOfASoundFileRebuildsItsIndexes) {
  make_data_file("Kel.mdb", 20);
  ASSERT_TRUE(files_->dbopen(data_path("Kel.mdb")));
  CompactionResult r = files_->compact_DataFile(1);
  EXPECT_TRUE(r.succeeded);
  EXPECT_FALSE(r.was_damaged);
  EXPECT_EQ(files_->baseSet().record_count(), 20);
  EXPECT_TRUE(integrity_ok(data_fs("Kel.mdb")));
}

TEST_F(Compaction, CompactingADamagedFileFailsAndRepairSalvagesTheReadableRows) {
  const int mails = 400;
  make_data_file("Kel.mdb", mails);
  std::int64_t own_formats = 0, own_names = 0;
  {
    Database db = Database::open(data_fs("Kel.mdb"));
    db.execute("DELETE FROM format WHERE rowid = (SELECT max(rowid) FROM format)");
    db.execute("DELETE FROM 名称 WHERE rowid = (SELECT min(rowid) FROM 名称)");
    own_formats = db.open_record_set(u"format").record_count();
    own_names = db.open_record_set(u"名称").record_count();
  }
  std::vector<LeafPage> leaves = log_leaf_pages(data_fs("Kel.mdb"));
  ASSERT_GT(leaves.size(), 10u);
  const LeafPage hit = leaves[leaves.size() / 2];
  ASSERT_GT(hit.rows, 0);
  overwrite_page(data_fs("Kel.mdb"), hit.number, '\x5A');
  // Opening changes only the header's journal fields, so pages are compared beyond it.
  auto pages = [&] { return read_bytes(data_fs("Kel.mdb")).substr(100); };
  const std::string damaged = pages();
  ASSERT_TRUE(files_->dbopen(data_path("Kel.mdb")));  // the schema and the indexes still read

  // Compaction alone: the engine refuses, the file stays as it was.
  CompactionResult plain = files_->compact_DataFile(0);
  EXPECT_FALSE(plain.succeeded);
  ASSERT_EQ(ui_.messages.size(), 1u);
  // The file is called damaged, and repair is named as the way out.
  EXPECT_EQ(ui_.messages[0], u"処理を中断します。\r\n" + std::u16string(kDamagedFileText));
  EXPECT_EQ(files_->bound_path(), data_path("Kel.mdb"));  // open again
  files_->close_DataFile();
  EXPECT_TRUE(pages() == damaged);
  EXPECT_FALSE(fs::exists(data_fs("KelNEW.mdb")));
  EXPECT_FALSE(fs::exists(data_fs("Kel.BAK")));
  ASSERT_TRUE(files_->dbopen(data_path("Kel.mdb")));

  // Repair: every readable row is kept, with its ID; the damaged file is the backup.
  ui_.messages.clear();
  std::string closed;  // the whole file as the browser closed it for the repair
  files_->on_unbound = [&] {
    if (closed.empty()) closed = read_bytes(data_fs("Kel.mdb"));
  };
  CompactionResult repaired = files_->compact_DataFile(1);
  files_->on_unbound = nullptr;
  EXPECT_TRUE(repaired.succeeded);
  EXPECT_TRUE(read_bytes(data_fs("Kel.BAK")) == closed) << "the repair wrote to the damaged file";
  EXPECT_TRUE(repaired.was_damaged);
  // The person is told how many records were saved and how many could not be read.
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0], repair_report_message(true, mails - hit.rows, hit.rows));
  EXPECT_TRUE(read_bytes(data_fs("Kel.BAK")).substr(100) == damaged);
  EXPECT_TRUE(integrity_ok(data_fs("Kel.mdb")));
  // The file's own import formats and names (one format row and one name row fewer than the
  // template's): exactly those come back, none of the template's are added.
  const std::int64_t other_rows = own_formats + own_names;
  EXPECT_EQ(files_->dataDb().open_record_set(u"format").record_count(), own_formats);
  EXPECT_EQ(files_->dataDb().open_record_set(u"名称").record_count(), own_names);
  // Every row but those of the overwritten page.
  EXPECT_EQ(repaired.rows_salvaged, mails - hit.rows + other_rows);
  EXPECT_EQ(files_->baseSet().record_count(), mails - hit.rows);
  RecordSet set = files_->baseSet().open_record_set();
  set.move_last();
  EXPECT_EQ(set.value(u"ID"), Value(mails));
  EXPECT_EQ(set.value(u"件名"), Value(u"件名 " + utf8::to_utf16(std::to_string(mails - 1))));
  // The salvaged file is a whole data file: new rows get new IDs.
  RecordSet log = files_->dataDb().open_record_set(u"ログ", RecordSetType::Table);
  add_mail(log, {u"new", u"2020/1/1", u"", u"", u"after repair", u"", false});
  EXPECT_EQ(log.last_modified().row_id, mails + 1);
}

TEST_F(Compaction, AFileThatCannotBeReadAtAllStaysAsItWas) {
  make_data_file("Kel.mdb", 10);
  ASSERT_TRUE(files_->dbopen(data_path("Kel.mdb")));
  // The damage happens while the file is open (the compaction closes it first).
  overwrite_page(data_fs("Kel.mdb"), 1, '\0');
  files_->close_DataFile();
  overwrite_page(data_fs("Kel.mdb"), 1, '\0');
  const std::string damaged = read_bytes(data_fs("Kel.mdb"));
  ASSERT_EQ(settings_.recentFiles.currentRecent, 0);
  ASSERT_EQ(settings_.recentFiles[0], data_path("Kel.mdb"));
  CompactionResult r = files_->compact_DataFile(1);
  EXPECT_TRUE(r.ran);
  EXPECT_FALSE(r.succeeded);
  ASSERT_GE(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].substr(0, 11), u"処理を中断します。\r\n");
  EXPECT_TRUE(read_bytes(data_fs("Kel.mdb")) == damaged);
  EXPECT_FALSE(fs::exists(data_fs("KelNEW.mdb")));
  EXPECT_FALSE(fs::exists(data_fs("Kel.BAK")));
  // Reopening it afterwards fails with the opening message.
  EXPECT_EQ(ui_.messages.back(), cannot_open_message(data_path("Kel.mdb")));
}

}  // namespace
}  // namespace kel::datafiles::test
