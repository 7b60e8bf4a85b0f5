// kelkel-cli move and search on a data file that another program is writing: the command says
// why it could not go on, on standard error, exits with 2, prints no result and changes nothing.

#include <gtest/gtest.h>

#include "cli_run.h"
#include "write_lock_holder.h"

namespace kel::cli::test {
namespace {

class LockedFileCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    copy_template(home_ / "source.mdb");
    copy_template(home_ / "target.mdb");
    Database db = Database::open(home_ / "source.mdb");
    RecordSet set = db.open_record_set(u"ログ");
    for (int i = 0; i < 3; ++i)
      add_mail(set, Mail{u"info", u"2001/01/0" + std::u16string(1, char16_t(u'1' + i)) + u" 9:00:00", u"to", u"",
                         u"会議 " + std::u16string(1, char16_t(u'1' + i)), u"本文"});
    db.close();
  }
  std::int64_t count(const std::string& name) {
    Database db = Database::open(home_ / name);
    const std::int64_t n = db.open_record_set(u"ログ").record_count();
    db.close();
    return n;
  }
  CliHome home_;
};

TEST_F(LockedFileCliTest, MovingFromALockedSourceStopsBeforeTheTargetChanges) {
  CliResult r;
  {
    WriteLockHolder lock(home_ / "source.mdb");
    r = home_.run({"move", (home_ / "source.mdb").string(), (home_ / "target.mdb").string()});
  }
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("移動元のデータに書き込めないため、移動を中止しました。"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("使用中"), std::string::npos) << r.err;  // the engine's cause
  EXPECT_EQ(count("source.mdb"), 3);
  EXPECT_EQ(count("target.mdb"), 0);
}

TEST_F(LockedFileCliTest, SearchingALockedFilePrintsNoCount) {
  CliResult r;
  {
    WriteLockHolder lock(home_ / "source.mdb");
    r = home_.run({"search", "--data", (home_ / "source.mdb").string(), "--and", "件名=会議"});
  }
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("エラーのため検索を中止しました。"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("使用中"), std::string::npos) << r.err;
  // The same search without the lock marks all three.
  r = home_.run({"search", "--data", (home_ / "source.mdb").string(), "--and", "件名=会議"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3\n");
}

}  // namespace
}  // namespace kel::cli::test
