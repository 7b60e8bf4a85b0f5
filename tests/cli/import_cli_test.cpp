// kelkel-cli import: a transfer folder on the command line must be one; a termination request
// stops the run as STOP does; the search's word index takes in the stored mails.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <functional>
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

// One large message, read from an mbox, a maildir or the transfer folder, cut and stored with its
// kept original: the memory it takes beyond the program's own stays within four times its size
// (the raw bytes, the decoded text and the engine's copies of the record are not all held at once).
TEST_F(ImportCliTest, ALargeMessageTakesAtMostFourTimesItsSizeInMemory) {
  constexpr std::size_t kSize = std::size_t{50} << 20;
  const std::string envelope = "From taro@example.jp Fri Mar  5 09:05:07 1999\n";
  const std::string header =
      "From: taro@example.jp\nTo: hanako@example.jp\nDate: Fri, 05 Mar 1999 09:05:07 +0900\nMIME-Version: 1.0\n";
  auto plain = [&] {
    std::string m = header + "Subject: plain\nContent-Type: text/plain; charset=utf-8\n\n";
    const std::string line = "これは長いメールの本文です。これは長いメールの本文です。\n";
    while (m.size() < kSize) m += line;
    return m + "\n";
  };
  auto attachment = [&] {
    std::string m = header +
                    "Subject: attachment\nContent-Type: multipart/mixed; boundary=\"BB\"\n\n--BB\n"
                    "Content-Type: text/plain; charset=utf-8\n\nsee the file\n\n--BB\nContent-Type: "
                    "application/octet-stream; name=\"a.bin\"\nContent-Transfer-Encoding: base64\n\n";
    static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::uint32_t seed = 7;
    std::string line(76, 'A');
    while (m.size() < kSize) {
      for (char& c : line) c = kBase64[(seed = seed * 1103515245 + 12345) >> 26];
      m += line + "\n";
    }
    return m + "\n--BB--\n\n";
  };
  // The program's own memory: the same run with a small message.
  const std::string small = header + "Subject: small\n\nbody\n\n";
  write_bytes(home_ / "mail" / "small.mbox", envelope + small);
  const CliResult base = home_.run({"import", "--data", data(), "--mbox", (home_ / "mail" / "small.mbox").string()});
  ASSERT_EQ(base.status, 0) << base.out << base.err;

  struct Case {
    const char* what;
    std::function<std::string()> message;
  };
  const Case cases[] = {{"plain text", plain}, {"a Base64 attachment", attachment}};
  for (const Case& c : cases) {
    const std::string message = c.message();
    const fs::path mbox = home_ / "mail" / "large.mbox";
    write_bytes(mbox, envelope + message);
    fs::create_directories(home_ / "mail" / "maildir" / "cur");
    write_bytes(home_ / "mail" / "maildir" / "cur" / "1", message);
    fs::create_directories(home_ / "mail" / "transfer");
    for (const char* source : {"mbox", "maildir", "transfer"}) {
      SCOPED_TRACE(std::string(c.what) + " from " + source);
      copy_template(home_ / "Large.mdb");
      write_bytes(home_ / "mail" / "transfer" / "1.eml", message);
      const std::string from = std::string(source) == "mbox"      ? mbox.string()
                               : std::string(source) == "maildir" ? (home_ / "mail" / "maildir").string()
                                                                  : (home_ / "mail" / "transfer").string();
      const CliResult r =
          home_.run({"import", "--data", (home_ / "Large.mdb").string(), "--" + std::string(source), from});
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_NE(r.out.find("登録 : 1　重複 : 0　エラー : 0"), std::string::npos) << r.out;
      const double ratio = static_cast<double>(r.peak_rss_bytes - base.peak_rss_bytes) / message.size();
      EXPECT_LE(ratio, 4.0) << "peak " << r.peak_rss_bytes / (1 << 20) << " MB, the program alone "
                            << base.peak_rss_bytes / (1 << 20) << " MB, the message " << message.size() / (1 << 20)
                            << " MB";
      fs::remove(home_ / "Large.mdb");
    }
  }
}

}  // namespace
}  // namespace kel::cli::test
