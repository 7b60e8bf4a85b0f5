// kelkel-cli and the kept originals: import keeps them (or not), attachments lists and saves them
// without replacing a file, export writes mbox and .eml files.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "cli_run.h"

namespace kel::cli::test {
namespace {

// Each odd part serves a check: aGVsbG8= decodes to the 5 bytes "hello", the file name tries to
// leave the folder with "../", and the body line starting with "From " needs quoting in an mbox.
const std::string kMail =
    "From: Taro <taro@example.jp>\nTo: b@example.jp\nSubject: files\nDate: Fri, 05 Mar 1999 09:05:07 +0900\n"
    "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"B\"\n\n--B\nContent-Type: text/plain\n\n"
    "From the text\n--B\nContent-Type: application/octet-stream\n"
    "Content-Disposition: attachment; filename=\"../report.txt\"\nContent-Transfer-Encoding: base64\n\naGVsbG8=\n"
    "--B--\n";

// Binary mode keeps line ends as they are, so comparisons are byte for byte. A file that cannot be
// opened reads as empty, which fails against the non-empty texts expected here.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts each test with a fresh data file and one mail in the transfer folder, so the import
// stores it as record 1, the number passed to attachments.
class OriginalsCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    copy_template(home_ / "Kel.mdb");
    fs::create_directories(home_ / "transfer");
    std::ofstream(home_ / "transfer" / "1.eml", std::ios::binary) << kMail;
  }
  std::string file() const { return (home_ / "Kel.mdb").string(); }
  CliHome home_;
};

TEST_F(OriginalsCliTest, ImportAttachmentsAndExport) {
  // No --keep-originals is given, so the steps below also show that keeping is the default.
  CliResult r = home_.run({"import", "--data", file(), "--transfer", (home_ / "transfer").string()});
  ASSERT_EQ(r.status, 0) << r.err;

  r = home_.run({"attachments", file(), "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\t5\tapplication/octet-stream\t../report.txt\n");

  fs::create_directories(home_ / "saved");
  // The second run finds the first run's file in place and must choose another name; r then holds
  // that second run's messages for the check below.
  for (int run = 0; run < 2; ++run) {
    r = home_.run({"attachments", file(), "1", "--save", (home_ / "saved").string()});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(read_file(home_ / "saved" / ".._report.txt"), "hello");
  EXPECT_EQ(read_file(home_ / "saved" / ".._report (2).txt"), "hello");  // never replaced unasked
  EXPECT_NE(r.err.find("saved as .._report (2).txt"), std::string::npos) << r.err;
  // This is where saved/../report.txt would land if the slash were not turned into an underscore.
  EXPECT_FALSE(fs::exists(home_ / "report.txt"));

  r = home_.run({"attachments", file(), "2"});
  EXPECT_EQ(r.status, 2);  // no such record, so no original

  r = home_.run({"export", file(), "--format", "mbox"});
  ASSERT_EQ(r.status, 0) << r.err;
  // rfind from position 0 matches only at the very start, so the separator line must come first.
  EXPECT_EQ(r.out.rfind("From taro@example.jp Fri Mar  5 09:05:07 1999\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n>From the text\n"), std::string::npos);

  fs::create_directories(home_ / "eml");
  r = home_.run({"export", file(), "--format", "eml", "--out", (home_ / "eml").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Unlike the mbox, the .eml has no added ">" and equals the imported bytes.
  EXPECT_EQ(read_file(home_ / "eml" / "1.eml"), kMail);
  EXPECT_EQ(home_.run({"export", file(), "--format", "eml"}).status, 1);  // a folder is needed
}

TEST_F(OriginalsCliTest, KeepingSwitchedOff) {
  CliResult r =
      home_.run({"import", "--data", file(), "--transfer", (home_ / "transfer").string(), "--keep-originals", "no"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = home_.run({"attachments", file(), "1"});
  // The record exists this time; only its original is lacking, and the status is 2 all the same.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("元のメールが保存されていません"), std::string::npos) << r.err;
  // The export builds the mail from the fields instead.
  r = home_.run({"export", file(), "--format", "mbox"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Subject: files\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("0 originals, 1 built"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kel::cli::test
