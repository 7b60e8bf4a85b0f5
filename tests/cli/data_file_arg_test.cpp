// Every command that opens a data file checks it as the desktop program's open does, and never
// writes into the template.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "cli_run.h"
#include "db/data_file.h"

namespace kel::cli::test {
namespace {

// Gives each test a folder with one good data file and several that must be refused for different
// reasons. The template's bytes are kept at the end of SetUp and compared after each test, so a
// test need not check the template itself.
class DataFileArgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home_ / "mail");
    copy_template(home_ / "Good.mdb");
    fs::copy_file(template_file(), home_ / "Kel.org");  // a template by name, elsewhere
    fs::create_symlink(template_file(), home_ / "Linked.mdb");
    write_bytes(home_ / "text.mdb", "From: a\r\n\r\nnot a database\r\n");
    // The content is a sound data file, so the name alone is the reason to refuse it.
    copy_template(home_ / "Good.txt");
    template_before_ = read_bytes(template_file());
  }
  // Comparing inside EXPECT_TRUE keeps a failure from printing both binary files.
  void TearDown() override { EXPECT_TRUE(read_bytes(template_file()) == template_before_) << "template written"; }

  CliHome home_;
  std::string template_before_;
};

TEST_F(DataFileArgTest, EveryCommandRefusesWhatTheDesktopOpenRefuses) {
  struct Case {
    const char* file;
    const char* message;  // a part of what standard error says
  };
  const Case cases[] = {
      {"Kel.org", "拡張子が違います。"},           {"Good.txt", "拡張子が違います。"},
      {"missing.mdb", "を開くことができません。"}, {"text.mdb", "を開くことができません。"},
      {"Linked.mdb", "を開くことができません。"},
  };
  const std::string mail = (home_ / "mail").string();
  for (const Case& c : cases) {
    const std::string file = (home_ / c.file).string();
    const std::vector<std::vector<std::string>> commands = {
        {"export", file},
        {"list", "--data", file},
        {"search", "--data", file, "--and", "件名=x"},
        // Commands that write only for names the template cannot hide behind.
        {"import", "--data", file, "--transfer", mail},
        {"compact", file},
    };
    for (const auto& command : commands) {
      // The test below runs these two commands on the link, and checks their exit status without
      // asking for this message.
      if (std::string(c.file) == "Linked.mdb" && (command[0] == "import" || command[0] == "compact")) continue;
      SCOPED_TRACE(command[0] + " " + c.file);
      const CliResult r = home_.run(command);
      EXPECT_EQ(r.status, 2) << r.err;
      // Both streams are searched together, so the test does not depend on which of them carries
      // the message.
      EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
      // Opening must not create a file that was not there.
      EXPECT_FALSE(fs::exists(home_ / "missing.mdb"));
    }
  }
  // The same command succeeds on the good file, which shows that the refusals above come from the
  // files and not from the setup.
  EXPECT_EQ(home_.run({"export", (home_ / "Good.mdb").string()}).status, 0);
}

TEST_F(DataFileArgTest, ATemplateReachedThroughALinkIsNeverWritten) {
  // The link passes the extension test and the data-file test: only the template test stops it.
  ASSERT_EQ(db::test_data_file(home_ / "Linked.mdb", u"x").verdict, db::DataFileVerdict::Accepted);
  for (const char* command : {"import", "compact"}) {
    SCOPED_TRACE(command);
    // The mail gives the import something to store; without it, a run that wrote nothing would
    // prove little.
    write_bytes(home_ / "mail" / "1.eml",
                "From: a@example.jp\r\nSubject: s\r\nDate: Fri, 05 Mar 1999 09:05:07\r\n\r\nbody\r\n");
    const std::string file = (home_ / "Linked.mdb").string();
    const CliResult r = std::string(command) == "import"
                            ? home_.run({"import", "--data", file, "--transfer", (home_ / "mail").string()})
                            : home_.run({"compact", file});
    EXPECT_EQ(r.status, 2) << r.err;
    // An import takes a stored mail out of its folder, so a mail still in place means that it was
    // not stored. TearDown then checks the template's bytes.
    EXPECT_TRUE(fs::exists(home_ / "mail" / "1.eml"));
  }
}

TEST_F(DataFileArgTest, ReadOnlyDataFilesAreRefusedByTheCommandsThatWrite) {
  ::chmod((home_ / "Good.mdb").c_str(), 0444);
  // Taken before the first command, so one comparison at the end covers all three runs.
  const std::string before = read_bytes(home_ / "Good.mdb");
  write_bytes(home_ / "mail" / "1.eml",
              "From: a@example.jp\r\nSubject: s\r\nDate: Fri, 05 Mar 1999 09:05:07\r\n\r\nbody\r\n");
  const std::string file = (home_ / "Good.mdb").string();
  for (const auto& command :
       std::vector<std::vector<std::string>>{{"compact", file},
                                             {"compact", file, "--repair"},
                                             {"import", "--data", file, "--transfer", (home_ / "mail").string()}}) {
    SCOPED_TRACE(command[0]);
    const CliResult r = home_.run(command);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE((r.out + r.err).find("読み取り専用"), std::string::npos) << r.out << r.err;
  }
  // The refusal has to come before any work: the data file is unchanged, compaction has made no
  // backup and the mail has not been taken.
  EXPECT_TRUE(read_bytes(home_ / "Good.mdb") == before);
  EXPECT_FALSE(fs::exists(home_ / "Good.BAK"));
  EXPECT_TRUE(fs::exists(home_ / "mail" / "1.eml"));
  // Reading it is fine.
  EXPECT_EQ(home_.run({"export", file}).status, 0);
}

TEST_F(DataFileArgTest, NewMakesOnlyDataFileNames) {
  // The extension decides before anything is created, so the refused name leaves no file behind.
  // It is compared without regard to case: made.MDB is accepted, and the file keeps the capitals
  // it was given.
  EXPECT_EQ(home_.run({"new", (home_ / "made.txt").string()}).status, 2);
  EXPECT_FALSE(fs::exists(home_ / "made.txt"));
  EXPECT_EQ(home_.run({"new", (home_ / "made.MDB").string()}).status, 0);
  EXPECT_TRUE(fs::exists(home_ / "made.MDB"));
}

}  // namespace
}  // namespace kel::cli::test
