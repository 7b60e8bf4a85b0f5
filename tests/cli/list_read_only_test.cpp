// `list` only reads: it opens the data file read-only and leaves its bytes and time stamps as they
// were, also on a file without write permission (which the superuser could still write).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cli_run.h"

namespace kel::cli::test {
namespace {

struct FileState {
  std::string bytes;
  timespec modified{};
  bool operator==(const FileState& o) const {
    return bytes == o.bytes && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};

FileState state_of(const fs::path& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return {read_bytes(file), st.st_mtim};
}

TEST(ListReadOnly, ListLeavesTheDataFileUnchanged) {
  for (const mode_t mode : {mode_t{0644}, mode_t{0444}}) {
    SCOPED_TRACE(mode);
    CliHome home;
    const fs::path file = home / "Kel.mdb";
    copy_template(file);
    {
      Database db = Database::open(file);
      RecordSet log = db.open_record_set(u"ログ");
      Mail mail;
      mail.subject = u"会議";
      add_mail(log, mail);
    }
    ::chmod(file.c_str(), mode);
    const FileState before = state_of(file);
    const CliResult r = home.run({"list", "--data", file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("会議"), std::string::npos) << r.out;
    EXPECT_TRUE(state_of(file) == before) << "the data file was written";
    EXPECT_FALSE(fs::exists(home / "Kel.mdb-wal"));
    EXPECT_FALSE(fs::exists(home / "Kel.mdb-journal"));
  }
}

}  // namespace
}  // namespace kel::cli::test
