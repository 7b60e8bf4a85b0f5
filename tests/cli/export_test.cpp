// kelkel-cli export: a NUL inside a value never reaches the output raw, and an output that cannot
// be written whole is a failure however small it is.

#include <gtest/gtest.h>

#include "cli_run.h"

namespace kel::cli::test {
namespace {

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    copy_template(home_ / "Kel.mdb");
    Database db = Database::open(home_ / "Kel.mdb");
    RecordSet set = db.open_record_set(u"ログ", RecordSetType::Table);
    add_mail(set, {u"a@example.jp", u"1999/03/05 9:05:07", u"b@example.jp", u"", u"件名", u"x", false});
    set.close();
    db.execute("UPDATE kel_mail SET 内容 = 'a' || char(0) || 'b\\' || char(9) || 'c'");
  }
  std::string file() const { return (home_ / "Kel.mdb").string(); }
  CliHome home_;
};

TEST_F(ExportTest, NulIsEscapedInBothForms) {
  for (const char* format : {"tsv", "json"}) {
    SCOPED_TRACE(format);
    const CliResult r = home_.run({"export", file(), "--format", format});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\0'), std::string::npos);
    EXPECT_NE(r.out.find(std::string(format) == "tsv" ? "a\\u0000b\\\\\\tc" : "\"a\\u0000b\\\\\\tc\""),
              std::string::npos)
        << r.out;
  }
}

TEST_F(ExportTest, AFullDeviceIsAFailure) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  for (const char* format : {"tsv", "json"}) {
    SCOPED_TRACE(format);
    const CliResult r = home_.run({"export", file(), "--format", format}, "/dev/full");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write standard output"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace kel::cli::test
