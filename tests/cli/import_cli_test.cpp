// kelkel-cli import: a transfer folder on the command line must be one; a termination request
// stops the run as STOP does; the search's word index takes in the stored mails.

#include <gtest/gtest.h>

#include <sys/stat.h>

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

// An mbox or maildir that cannot be read as one is refused with what it is and why, before any
// count, with exit status 2; nothing is stored.
TEST_F(ImportCliTest, SourcesThatCannotBeReadAreRefusedWithTheCause) {
  fs::create_directories(home_ / "folder");
  ::mkfifo((home_ / "fifo").c_str(), 0600);
  write_bytes(home_ / "random", std::string("\x8f\x01\xfe garbage\n\x7f\x00 more", 20));
  fs::create_directories(home_ / "Maildir" / "new");
  fs::create_symlink("cur", home_ / "Maildir" / "cur");  // a loop
  struct Case {
    std::vector<std::string> source;
    std::string said;
  };
  const Case cases[] = {
      {{"--mbox", (home_ / "folder").string()},
       "folder はフォルダです。mbox として読み込めるのは通常のファイルだけです。"},
      {{"--mbox", (home_ / "fifo").string()}, "fifo はFIFO（名前付きパイプ）です。"},
      {{"--mbox", "/dev/zero"}, "/dev/zero はデバイスです。"},
      {{"--mbox", (home_ / "random").string()}, "random は mbox ファイルではありません"},
      {{"--maildir", (home_ / "Maildir").string()},
       "maildir のフォルダ " + (home_ / "Maildir" / "cur").string() +
           " を読み込むことができません（シンボリックリンクが循環しています）。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source[1]);
    std::vector<std::string> args{"import", "--data", data()};
    args.insert(args.end(), c.source.begin(), c.source.end());
    const CliResult r = home_.run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("登録"), std::string::npos) << r.out;
  }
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
