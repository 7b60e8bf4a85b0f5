// kelkel-cli import: a transfer folder on the command line must be one; a termination request
// stops the run as STOP does; the search's word index takes in the stored mails.

#include <gtest/gtest.h>

#include <thread>

#include "cli_run.h"
#include "search/word_index.h"

namespace kel::cli::test {
namespace {

class ImportCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    copy_template(home_ / "Kel.mdb");
    fs::create_directories(home_ / "mail");
  }
  std::string data() const { return (home_ / "Kel.mdb").string(); }
  CliHome home_;
};

TEST_F(ImportCliTest, ATransferFolderThatIsAFileOrMissingIsRefused) {
  write_bytes(home_ / "file.eml", "From: a\r\n\r\nb\r\n");
  struct Case {
    std::string folder;
    const char* said;
  };
  for (const Case& c :
       {Case{(home_ / "file.eml").string(), "is not a folder"}, Case{(home_ / "missing").string(), "does not exist"}}) {
    SCOPED_TRACE(c.folder);
    const CliResult r = home_.run({"import", "--data", data(), "--transfer", c.folder});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("登録"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(home_ / "missing"));
  }
  EXPECT_TRUE(fs::exists(home_ / "file.eml"));
}

TEST_F(ImportCliTest, SigtermStopsTheRunAsStopDoes) {
  constexpr int kMails = 3000;
  for (int i = 0; i < kMails; ++i)
    write_bytes(home_ / "mail" / ("m" + std::to_string(i) + ".eml"),
                "From: a@example.jp\r\nSubject: mail " + std::to_string(i) +
                    "\r\nDate: Fri, 05 Mar 1999 09:05:07\r\n\r\n" + std::string(2000, 'x') + "\r\n");
  const CliResult r =
      home_.run({"import", "--data", data(), "--transfer", (home_ / "mail").string()}, "", [&](pid_t pid) {
        // Once the first files are gone, the run is storing mails.
        for (int i = 0; i < 2000 && fs::exists(home_ / "mail" / "m0.eml"); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(pid, SIGTERM);
      });
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
  // The counts are printed and agree with the files left and the data file on its own.
  const std::size_t at = r.out.find("登録 : ");
  ASSERT_NE(at, std::string::npos) << r.out;
  const int stored = std::stoi(r.out.substr(at + std::string("登録 : ").size()));
  std::size_t left = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(home_ / "mail")) ++left;
  EXPECT_GT(stored, 0);
  EXPECT_EQ(static_cast<int>(left), kMails - stored);
  EXPECT_FALSE(fs::exists(home_ / "Kel.mdb-wal"));
  Database db = Database::open(home_ / "Kel.mdb", OpenOptions{.read_only = true});
  EXPECT_EQ(db.open_record_set(u"ログ").record_count(), stored);
}

TEST_F(ImportCliTest, TheWordIndexTakesInTheStoredMails) {
  {
    Database db = Database::open(home_ / "Kel.mdb");
    search::update_Index(db);  // a file that has the index (still empty)
  }
  for (int i = 0; i < 5; ++i)
    write_bytes(home_ / "mail" / ("m" + std::to_string(i) + ".eml"),
                "From: a@example.jp\r\nSubject: 会議 " + std::to_string(i) +
                    "\r\nDate: Fri, 05 Mar 1999 09:05:07\r\n\r\nbody\r\n");
  const CliResult r = home_.run({"import", "--data", data(), "--transfer", (home_ / "mail").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  {
    Database db = Database::open(home_ / "Kel.mdb", OpenOptions{.read_only = true});
    EXPECT_EQ(search::read_IndexState(*db.connection()).indexed_to, 5);
  }
  const CliResult found = home_.run({"search", "--data", data(), "--and", "件名=会議"});
  EXPECT_EQ(found.out, "5\n") << found.err;
}

}  // namespace
}  // namespace kel::cli::test
