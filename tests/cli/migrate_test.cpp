// kelkel-cli migrate: the new file beside the old one or where named, the rows per table, exit
// status 0 / 2, and the old file never changed.

#include <gtest/gtest.h>

#include "cli_run.h"
#include "db/data_file.h"

namespace kel::cli::test {
namespace {

// Runs the migrate command on a private copy of the legacy fixture and checks its exit status, its
// messages and the files it leaves. SetUp keeps the bytes of the copy and TearDown compares them
// again, so each test also fails if old.mdb was altered.
class MigrateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(KEL_LEGACY_FIXTURE, home_ / "old.mdb");
    bytes_ = read_bytes(home_ / "old.mdb");
  }
  void TearDown() override { EXPECT_EQ(read_bytes(home_ / "old.mdb"), bytes_); }
  std::string old_file() const { return (home_ / "old.mdb").string(); }

  CliHome home_;
  std::string bytes_;
};

TEST_F(MigrateTest, BesideTheOldFileWithTheRowsPerTable) {
  const CliResult r = home_.run({"migrate", old_file()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole output is compared: a line with both paths, then a tab-separated line per table.
  // With no target given, old.mdb becomes old_new.mdb in the same folder.
  EXPECT_EQ(r.out,
            old_file() + " -> " + (home_ / "old_new.mdb").string() + "\nログ\t3 rows\nformat\t2 rows\n名称\t8 rows\n");
  EXPECT_EQ(test_data_file(home_ / "old_new.mdb", u"x").verdict, DataFileVerdict::Accepted);

  // A named target; one that exists is never replaced.
  EXPECT_EQ(home_.run({"migrate", old_file(), (home_ / "named.mdb").string()}).status, 0);
  EXPECT_TRUE(fs::exists(home_ / "named.mdb"));
  const std::string named = read_bytes(home_ / "named.mdb");
  // Same target a second time: the bytes are compared too, since status 2 alone would not show
  // that named.mdb was left intact.
  const CliResult again = home_.run({"migrate", old_file(), (home_ / "named.mdb").string()});
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("既にあります"), std::string::npos) << again.err;
  EXPECT_EQ(read_bytes(home_ / "named.mdb"), named);
}

TEST_F(MigrateTest, RefusalsExitWithTwo) {
  // The first 4096 bytes of the fixture start like a real file but end early; text.mdb is wrong
  // from its first byte.
  write_bytes(home_ / "cut.mdb", bytes_.substr(0, 4096));
  write_bytes(home_ / "text.mdb", "not a database");
  for (const char* name : {"cut.mdb", "text.mdb", "missing.mdb"}) {
    SCOPED_TRACE(name);
    const CliResult r = home_.run({"migrate", (home_ / name).string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(r.err.empty());
  }
  EXPECT_FALSE(fs::exists(home_ / "cut_new.mdb"));
  // Without a file argument the status is 1, not the 2 of a file that is refused.
  EXPECT_EQ(home_.run({"migrate"}).status, 1);
}

TEST_F(MigrateTest, AShortRowCountIsNotedAndTheLibrarysRemarksStayQuiet) {
  // Here ログ claims 4 rows but yields 3. That is no failure: the status stays 0 and the note goes
  // to standard output.
  fs::copy_file(fs::path(KEL_LEGACY_DATA_DIR) / "row_count_one_more.mdb", home_ / "short.mdb");
  const CliResult r = home_.run({"migrate", (home_ / "short.mdb").string(), (home_ / "short_new.mdb").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("表「ログ」は 4 行のはずですが 3 行しか読めませんでした。"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ログ\t3 rows"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
}

TEST_F(MigrateTest, ANewFileNotNamedMdbIsRefusedWithTheDesktopsMessage) {
  const std::string target = (home_ / "new.db").string();
  const CliResult r = home_.run({"migrate", old_file(), target});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(target + "\n拡張子が違います。データファイルではありません｡"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace kel::cli::test
