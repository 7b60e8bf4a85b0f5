// kelkel-cli compact: a file another program holds is refused as in use (by every command), a
// damaged file is refused without a byte of it written, a missing program home is made, a cut-off
// file is repaired as far as it can be read with the counts said, and a backup holding more
// records is replaced only with --force.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "cli_run.h"
#include "search/index_search.h"
#include "search/word_index.h"

namespace kel::cli::test {
namespace {

void add_rows(const fs::path& path, int rows) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  const std::string sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                          std::to_string(rows) +
                          ") INSERT INTO ログ (差出人, 日時, 件名, 内容, Flg, formatno) SELECT 'a' || i, "
                          "'2001-02-03 04:05:06', '件名 ' || i, printf('%.600c', '本'), 0, 1 FROM n";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

std::int64_t rows_of(const fs::path& path) {
  Database db = Database::open(path, OpenOptions{.read_only = true});
  return db.open_record_set(u"ログ").record_count();
}

TEST(CompactCli, AFileLockedByAnotherProgramIsSaidToBeInUse) {
  CliHome home;
  const fs::path file = copy_template(home / "Held.mdb");
  sqlite3* other = nullptr;
  sqlite3_open_v2(file.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr);
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
            SQLITE_OK);
  const std::string path = file.string();
  for (const auto& command : std::vector<std::vector<std::string>>{
           {"list", "--data", path}, {"export", path}, {"compact", path}, {"compact", path, "--repair"}}) {
    SCOPED_TRACE(command[0]);
    const CliResult r = home.run(command);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    const std::string said = r.out + r.err;  // (list and export keep standard output for their data)
    EXPECT_NE(said.find("は他のプログラムが使用中です。"), std::string::npos) << said;
    EXPECT_EQ(said.find("ファイルではありません"), std::string::npos) << said;
    EXPECT_NE(r.err.find("in use by another program"), std::string::npos) << r.err;
  }
  sqlite3_close(other);
  EXPECT_FALSE(fs::exists(home / "Held.BAK"));
}

// The page where the table of the mails starts (its root, an inner page once it holds many rows).
std::int64_t log_root_page(const fs::path& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = 'kel_mail'", -1, &s,
                     nullptr);
  const std::int64_t page = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
  sqlite3_finalize(s);
  sqlite3_close(db);
  return page;
}

TEST(CompactCli, ADamagedFileIsRefusedAndLeftAsItWasByteForByte) {
  struct Row {
    std::string what;
    std::function<std::int64_t(const fs::path&)> page;  // the 4096-byte page overwritten
  };
  const Row rows[] = {
      {"garbage in a leaf page", [](const fs::path& f) { return std::int64_t(fs::file_size(f) / 4096 / 2); }},
      {"garbage in the table's inner page", log_root_page},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CliHome home;
    const fs::path file = copy_template(home / "Damaged.mdb");
    add_rows(file, 600);
    std::string bytes = read_bytes(file);
    const std::int64_t page = row.page(file);
    ASSERT_GT(page, 1);
    for (std::size_t i = 0; i < 1500; ++i) bytes[(page - 1) * 4096 + 100 + i] = static_cast<char>(i * 37 + 11);
    write_bytes(file, bytes);

    const CliResult r = home.run({"compact", file.string()});

    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.out.find("データファイルが破損しています。"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("「データの修復」"), std::string::npos) << r.out;
    EXPECT_TRUE(read_bytes(file) == bytes) << "the refused file was written";
    EXPECT_FALSE(fs::exists(home / "Damaged.BAK"));
  }
}

TEST(CompactCli, RunsBeforeTheProgramHomeWasEverMade) {
  CliHome home;
  fs::remove_all(home / "home");  // the template is then read from beside the program
  const fs::path file = copy_template(home / "data" / "Kel.mdb");
  add_rows(file, 5);
  const CliResult r = home.run({"compact", file.string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("を作成することができません"), std::string::npos) << r.out;
  EXPECT_EQ(rows_of(file), 5);
  EXPECT_EQ(rows_of(home / "data" / "Kel.BAK"), 5);
  EXPECT_TRUE(fs::is_directory(home / "home"));
}

TEST(CompactCli, RepairSalvagesACutOffFileAndSaysHowManyRecords) {
  CliHome home;
  const fs::path file = copy_template(home / "Cut.mdb");
  add_rows(file, 600);
  fs::resize_file(file, fs::file_size(file) * 8 / 10);
  const CliResult plain = home.run({"compact", file.string()});
  EXPECT_EQ(plain.status, 2);
  const CliResult r = home.run({"compact", file.string(), "--repair"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::int64_t saved = rows_of(file);
  EXPECT_GT(saved, 0);
  EXPECT_LT(saved, 600);
  EXPECT_NE(r.out.find("救い出したレコード : " + std::to_string(saved) + " 件"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("読み出せなかったレコード : "), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(home / "Cut.BAK"));
}

TEST(CompactCli, ABackupWithMoreRecordsIsReplacedOnlyWithForce) {
  CliHome home;
  const fs::path file = copy_template(home / "Kel.mdb");
  add_rows(file, 3);
  add_rows(copy_template(home / "Kel.BAK"), 9);
  const CliResult kept = home.run({"compact", file.string()});
  EXPECT_EQ(kept.status, 2);
  EXPECT_NE(kept.out.find("このバックアップを置き換えてもよろしいですか？"), std::string::npos) << kept.out;
  EXPECT_EQ(rows_of(home / "Kel.BAK"), 9);
  const CliResult forced = home.run({"compact", file.string(), "--force"});
  EXPECT_EQ(forced.status, 0) << forced.out << forced.err;
  EXPECT_EQ(rows_of(home / "Kel.BAK"), 3);
  EXPECT_EQ(rows_of(file), 3);
}

// The backup is the data file as it was before the command, byte for byte: neither the check that
// opens it, nor the snapshot, nor dropping what the rebuilt file rebuilds (the word index, kept
// originals of deleted records) writes to it.
TEST(CompactCli, TheBackupIsTheOriginalFileByteForByte) {
  struct Row {
    std::string what;
    std::vector<std::string> options;
    bool word_index;  // a search built the word index first
    bool damaged;
    bool cut_off = false;  // shorter than its header says
  };
  const Row rows[] = {
      {"compact a sound file", {}, false, false},
      {"repair a sound file", {"--repair"}, false, false},
      {"compact a file with a word index", {}, true, false},
      {"repair a file with a word index", {"--repair"}, true, false},
      {"repair a damaged file", {"--repair"}, false, true},
      {"repair a damaged file with a word index", {"--repair"}, true, true},
      {"repair a cut-off file", {"--repair"}, false, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CliHome home;
    const fs::path file = copy_template(home / "data" / "f.mdb");
    add_rows(file, static_cast<int>(search::IndexPolicy{}.min_records + 10));
    if (row.word_index) {
      const CliResult found = home.run({"search", "--data", file.string(), "--and", "件名=77"});
      ASSERT_EQ(found.status, 0) << found.out << found.err;
      Database db = Database::open(file, OpenOptions{.read_only = true});
      ASSERT_TRUE(search::read_IndexState(*db.connection()).present);
    }
    if (row.damaged) {
      std::string bytes = read_bytes(file);
      const std::size_t page = fs::file_size(file) / 4096 / 3;
      for (std::size_t i = 0; i < 1500; ++i) bytes[page * 4096 + 100 + i] = static_cast<char>(i * 37 + 11);
      write_bytes(file, bytes);
    }
    if (row.cut_off) fs::resize_file(file, fs::file_size(file) * 8 / 10);
    const std::string before = read_bytes(file);
    std::vector<std::string> command{"compact", file.string()};
    command.insert(command.end(), row.options.begin(), row.options.end());
    const CliResult r = home.run(command);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(fs::exists(home / "data" / "f.BAK"));
    EXPECT_TRUE(read_bytes(home / "data" / "f.BAK") == before) << "the backup differs from the original";
    EXPECT_GT(rows_of(file), 0);
  }
}

// A file large enough for the search's word index gets it from the compaction (the rows were
// written with nothing but SQLite, so the file had none); the search that follows uses it as it
// is and finds what reading every record finds.
TEST(CompactCli, LeavesACurrentSearchIndex) {
  CliHome home;
  const fs::path file = copy_template(home / "data" / "Kel.mdb");
  const std::int64_t rows = search::IndexPolicy{}.min_records + 10;
  add_rows(file, static_cast<int>(rows));
  const CliResult r = home.run({"compact", file.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  {
    Database db = Database::open(file, OpenOptions{.read_only = true});
    const search::IndexState state = search::read_IndexState(*db.connection());
    EXPECT_TRUE(state.present);
    EXPECT_EQ(state.indexed_to, rows);
    EXPECT_EQ(state.dirty, 0);
  }
  const auto size_after_compaction = fs::file_size(file);
  // 件名 '件名 ' || i: the subjects holding "77" (77, 177, 770..779, 877, 977, 1077, ...).
  std::int64_t expected = 0;
  for (std::int64_t i = 1; i <= rows; ++i) expected += std::to_string(i).find("77") != std::string::npos ? 1 : 0;
  const CliResult found = home.run({"search", "--data", file.string(), "--and", "件名=77"});
  ASSERT_EQ(found.status, 0) << found.out << found.err;
  EXPECT_EQ(found.out, std::to_string(expected) + "\n");
  {
    Database db = Database::open(file, OpenOptions{.read_only = true});
    EXPECT_EQ(search::read_IndexState(*db.connection()).generations, 1);  // not built again
  }
  EXPECT_LE(fs::file_size(file), size_after_compaction + 64 * 1024);  // the marks only
}

}  // namespace
}  // namespace kel::cli::test
