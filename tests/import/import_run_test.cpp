// import_Logs over real folders and data files: counts, files left, records, progress, stops.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "db/database.h"
#include "import/import_driver.h"
#include "core/progress.h"
#include "import_test_support.h"

namespace kel {
namespace {

namespace fs = std::filesystem;
using testing::file_names;
using testing::stored_mails;
using testing::u8;
using testing::write_bytes;

// Runs import_Logs against a real data file and a real transfer folder, then compares three
// results: the counts it returns, the files left in the folder and the mails in the data file. A
// test calls make_data first, because run() opens data_; it then writes mail files and calls
// run(), which closes the data file again before stored_mails reads it. Rules come either from the
// template or from format_row and kNames as SQL. The scripted person and the recording view also
// act as hooks, through which a test answers questions or changes things in the middle of a run.
// The last tests call run_ImportCommand and counts_Message directly.
std::string mail(const std::string& subject, const std::string& date = "Fri, 05 Mar 1999 09:05:07 +0900",
                 const std::string& body = "body\r\n", const std::string& extra = "") {
  return "From: Taro <taro@example.jp>\r\nTo: hanako@example.jp\r\nSubject: " + subject + "\r\nDate: " + date + "\r\n" +
         extra + "\r\n" + body;
}

// Each test gets a new fixture object, and so its own temporary folder, data file and transfer
// folder; nothing on disk passes from one test to the next.
class ImportRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stopFlag = 0;
    transfer_ = folder_.path() / "transfer";
    fs::create_directory(transfer_);
  }
  // stopFlag outlives the fixture. TearDown also runs when an ASSERT has left a test early, so a
  // set flag does not reach whatever runs next in this program.
  void TearDown() override { stopFlag = 0; }

  // A data file with the template's formats, or with only the schema and the given SQL.
  void make_data(bool template_formats, const std::string& sql = "") {
    data_ = testing::make_data_file(folder_.path(), "Kel.mdb", template_formats);
    // The SQL runs on this test's copy, not on the cached template, so changed format rows stay
    // inside the test. It may hold several statements in a row.
    if (!sql.empty()) testing::run_sql(data_, sql);
  }

  ImportCounts run(testing::ScriptedUi& ui, testing::RecordingView& view, ImportOptions options = {}) {
    // Opened anew for each run, so two runs in one test share only what the first one left on
    // disk.
    db::Database db = db::Database::open(data_);
    db::RecordSet formats = db.open_record_set(u"format");
    db::RecordSet names = db.open_record_set(u"名称");
    ProgressBar bar(view);
    const ImportCounts counts = import_Logs(bar, ui, db, formats, names, transfer_, options);
    // The record sets are closed before the database they came from, and all of it before the
    // caller looks at the data file through a connection of its own.
    formats.close();
    names.close();
    db.close();
    return counts;
  }

  // For tests that look only at the counts. The fresh ScriptedUi answers Yes to any question, so a
  // failure does not end the run.
  ImportCounts run() {
    testing::ScriptedUi ui;
    testing::RecordingView view;
    return run(ui, view);
  }

  // Its destructor removes the folder with all its contents, so the tests need no cleanup of their
  // own, provided the permissions still allow deleting.
  testing::TempFolder folder_;
  fs::path transfer_;
  fs::path data_;
};

// Format rows written as SQL: (id, 巡回, file, check) with the rules of the template's eml format.
std::string format_row(int id, int active, const std::string& ext, const std::string& check) {
  // The name ids 2, 6, 3, 7 and 4 point at the rows of kNames: sender, subject, date, body,
  // recipient. char(10) puts a line feed before "Subject:" and "To:", so that "To:" does not match
  // inside "Delivered-To:". An empty check becomes NULL, and such a format takes any mail. ext and
  // check go into the SQL unescaped and must not hold a single quote.
  return "INSERT INTO \"format\" (\"id\", \"巡回\", \"file\", \"check\", \"コード変換\", "
         "\"名称0\", \"区切り0\", \"区切り1\", \"名称1\", \"区切り2\", \"区切り3\", \"名称2\", \"区切り4\", "
         "\"区切り5\", \"名称3\", \"区切り6\", \"区切り7\", \"名称4\", \"区切り8\", \"区切り9\") VALUES (" +
         std::to_string(id) + ", " + std::to_string(active) + ", '" + ext + "', " +
         (check.empty() ? std::string("NULL") : "'" + check + "'") +
         ", 'ＪＩＳ->Ｓｊｉｓ', 2, 'From:', 'NeXtItEm', 6, char(10) || 'Subject:', 'NeXtItEm', 3, 'Date:', "
         "'NeXtItEm', 7, 'CrLfCrLf', 'EOF', 4, char(10) || 'To:', 'NeXtItEm');\n";
}

// The rows that the ids in format_row refer to. Tests on a schema-only data file insert them
// together with their formats; an id outside 1 to 7 has no name, which two tests below use on
// purpose.
constexpr const char* kNames =
    "INSERT INTO \"名称\" VALUES (1, '（なし）'), (2, '差出人'), (3, '日時'), (4, '宛先'), (5, 'ＣＣ'), (6, "
    "'件名'), (7, '内容');\n";

TEST_F(ImportRunTest, EmptyFormatTableReadsNothing) {
  make_data(false);
  write_bytes(transfer_ / "a.eml", mail("a"));
  testing::ScriptedUi ui;
  testing::RecordingView view;
  // The order inside ImportCounts is stored, duplicates, errors, the same as in the message. Even
  // with no format to work through, the counts are shown once.
  EXPECT_EQ(run(ui, view), (ImportCounts{0, 0, 0}));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(u8(ui.messages[0]), "登録 : 0　重複 : 0　エラー : 0");
  EXPECT_EQ(file_names(transfer_), std::vector<std::string>{"a.eml"});
}

TEST_F(ImportRunTest, FilesOfUnknownExtensionsCountInTheTotalButAreNeverRead) {
  make_data(true);
  write_bytes(transfer_ / "a.xyz", mail("a"));
  // Near misses: "emlx" only begins like a known extension, "eml" is a whole file name without an
  // extension, and folder.eml has the right extension but is a folder.
  write_bytes(transfer_ / "b.emlx", mail("b"));
  write_bytes(transfer_ / "eml", mail("c"));
  fs::create_directory(transfer_ / "folder.eml");
  testing::ScriptedUi ui;
  testing::RecordingView view;
  EXPECT_EQ(run(ui, view), (ImportCounts{0, 0, 0}));
  ASSERT_FALSE(view.calls.empty());
  EXPECT_EQ(view.calls[0].kind, 'S');
  EXPECT_EQ(view.calls[0].number, 3);  // ordinary files only
  EXPECT_EQ(file_names(transfer_), (std::vector<std::string>{"a.xyz", "b.emlx", "eml", "folder.eml"}));
  EXPECT_EQ(u8(ui.messages.back()), "登録 : 0　重複 : 0　エラー : 0");
}

TEST_F(ImportRunTest, StoredFilesAreDeletedDuplicatesStay) {
  make_data(true);
  write_bytes(transfer_ / "1.eml", mail("same"));
  write_bytes(transfer_ / "2.EML", mail("same"));  // letter case of the extension does not matter
  write_bytes(transfer_ / "3.Eml", mail("other"));
  write_bytes(transfer_ / "4.txt", mail("text file"));
  testing::ScriptedUi ui;
  testing::RecordingView view;
  // 1.eml, 3.Eml and 4.txt are stored, 2.EML is the duplicate. That 2.EML is the file left behind
  // shows that 1.eml was read before it.
  EXPECT_EQ(run(ui, view), (ImportCounts{3, 1, 0}));
  EXPECT_EQ(file_names(transfer_), std::vector<std::string>{"2.EML"});
  const auto mails = stored_mails(data_);
  ASSERT_EQ(mails.size(), 3u);
  EXPECT_EQ(u8(mails[0].subject), "same");
  EXPECT_EQ(u8(mails[0].sender), "Taro <taro@example.jp>");
  EXPECT_EQ(u8(mails[0].recipient), "hanako@example.jp");
  // The line break that ended the body in the file is gone: the body is trimmed at its end.
  EXPECT_EQ(u8(mails[0].body), "body");
  EXPECT_EQ(mails[0].formatno, 1);
  // The third mail comes from 4.txt, which the template reads with its second format; the eml
  // files went through the first.
  EXPECT_EQ(mails[2].formatno, 2);
  EXPECT_EQ(u8(ui.messages.back()), "登録 : 3　重複 : 1　エラー : 0");
  // A second run: the duplicate is counted again and stays.
  EXPECT_EQ(run(), (ImportCounts{0, 1, 0}));
  EXPECT_EQ(stored_mails(data_).size(), 3u);
}

TEST_F(ImportRunTest, ProgressSequenceOfARun) {
  make_data(true);
  for (int i = 0; i < 3; ++i)
    write_bytes(transfer_ / ("m" + std::to_string(i) + ".eml"), mail("s" + std::to_string(i)));
  // No format reads this file, so it enters the total but gets no progress value of its own.
  write_bytes(transfer_ / "other.dat", "x");
  testing::ScriptedUi ui;
  testing::RecordingView view;
  std::size_t calls_at_message = 0;
  ui.on_events = nullptr;
  run(ui, view);
  // Start with all four files, one value per listed mail file, full, end.
  ASSERT_GE(view.calls.size(), 4u);
  EXPECT_EQ(view.calls[0].kind, 'S');
  EXPECT_EQ(view.calls[0].number, 4);
  // 0 at the start, then 1 to 3 for the mail files. The bar is still filled to 4, although only
  // three files were read, so a run with unread files also ends on a full bar.
  EXPECT_EQ(view.values(), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 0}));  // 4 = full (total)
  EXPECT_EQ(view.calls.back().kind, 'E');
  EXPECT_EQ(view.calls[view.calls.size() - 2].kind, 'H');
  (void)calls_at_message;
}

TEST_F(ImportRunTest, LineEndsOfEveryKindBecomeCrLf) {
  make_data(true);
  write_bytes(transfer_ / "lf.eml", "From: a@x\nSubject: lf\nDate: 1 Jan 2001 01:01:01\n\nline 1\nline 2\n");
  write_bytes(transfer_ / "cr.eml", "From: a@x\rSubject: cr\rDate: 1 Jan 2001 01:01:02\r\rline 1\rline 2\r");
  write_bytes(transfer_ / "mixed.eml", "From: a@x\r\nSubject: mixed\nDate: 1 Jan 2001 01:01:03\r\r\nline 1\n\rline 2");
  EXPECT_EQ(run(), (ImportCounts{3, 0, 0}));
  const auto mails = stored_mails(data_);
  ASSERT_EQ(mails.size(), 3u);
  // The mails are told apart by subject, so the test does not depend on the order in which the
  // three files were read.
  for (const auto& m : mails) {
    if (m.subject == u"mixed") {
      EXPECT_EQ(u8(m.body), "line 1\r\n\r\nline 2");
    } else {
      EXPECT_EQ(u8(m.body), "line 1\r\nline 2") << u8(m.subject);
    }
  }
}

TEST_F(ImportRunTest, TwoFormatsWithOneExtension) {
  // Format 1 takes only a text holding "X-Kind: one", format 2 has no check and takes the rest,
  // and format 3 is switched off by the 0 in 巡回.
  make_data(false, std::string(kNames) + format_row(1, 1, "eml", "X-Kind: one") + format_row(2, 1, "eml", "") +
                       format_row(3, 0, "eml", ""));
  write_bytes(transfer_ / "a.eml", mail("kind one", "1 Jan 2001 00:00:01", "b\r\n", "X-Kind: one\r\n"));
  write_bytes(transfer_ / "b.eml", mail("plain", "1 Jan 2001 00:00:02"));
  write_bytes(transfer_ / "c.eml", mail("kind one", "1 Jan 2001 00:00:01", "b\r\n", "X-Kind: one\r\n"));
  // a: stored by format 1. b: not taken by 1, stored by 2. c: duplicate under 1, left, read again
  // under 2 and a duplicate again. The inactive format 3 reads nothing.
  EXPECT_EQ(run(), (ImportCounts{2, 2, 0}));
  // Two duplicates were counted but one file is left: the count is of readings, not of files.
  EXPECT_EQ(file_names(transfer_), std::vector<std::string>{"c.eml"});
  const auto mails = stored_mails(data_);
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(u8(mails[0].subject), "kind one");
  EXPECT_EQ(mails[0].formatno, 1);
  EXPECT_EQ(u8(mails[1].subject), "plain");
  EXPECT_EQ(mails[1].formatno, 2);
}

TEST_F(ImportRunTest, AFileStoredUnderOneFormatIsNotReadUnderTheNext) {
  make_data(false, std::string(kNames) + format_row(1, 1, "eml", "") + format_row(2, 1, "eml", ""));
  for (int i = 0; i < 5; ++i)
    write_bytes(transfer_ / ("m" + std::to_string(i) + ".eml"), mail("s" + std::to_string(i)));
  testing::ScriptedUi ui;
  testing::RecordingView view;
  ImportOptions small;
  // Five files in batches of two make 2, 2 and 1, so the last batch is not full and must be
  // finished as well. Files are deleted only once their batch is committed; one still present when
  // format 2 begins would be read again and counted as a duplicate.
  small.batch_files = 2;
  EXPECT_EQ(run(ui, view, small), (ImportCounts{5, 0, 0}));
  EXPECT_TRUE(file_names(transfer_).empty());
}

TEST_F(ImportRunTest, DuplicatesInsideOneBatchAreFound) {
  make_data(true);
  for (int i = 0; i < 6; ++i) write_bytes(transfer_ / ("m" + std::to_string(i) + ".eml"), mail("same"));
  // The second to sixth files repeat a mail stored moments earlier in the same batch. The search
  // for duplicates has to see mails that are not yet committed, or all six would be stored.
  EXPECT_EQ(run(), (ImportCounts{1, 5, 0}));
  EXPECT_EQ(file_names(transfer_).size(), 5u);
  EXPECT_EQ(stored_mails(data_).size(), 1u);
}

TEST_F(ImportRunTest, StopRequestedHalfWay) {
  make_data(true);
  for (int i = 0; i < 10; ++i)
    write_bytes(transfer_ / ("m" + std::to_string(i) + ".eml"), mail("s" + std::to_string(i)));
  testing::ScriptedUi ui;
  testing::RecordingView view;
  // The STOP button is pressed while the progress call after the fourth file lets events through.
  view.on_events = [&] {
    const auto v = view.values();
    // The value 4 is shown once m3.eml has been handled, so the flag takes effect between two
    // files: m3 is complete and m4 is not begun.
    if (!v.empty() && v.back() == 4) stopFlag = 1;
  };
  EXPECT_EQ(run(ui, view), (ImportCounts{4, 0, 0}));
  EXPECT_EQ(file_names(transfer_),
            (std::vector<std::string>{"m4.eml", "m5.eml", "m6.eml", "m7.eml", "m8.eml", "m9.eml"}));
  // A stop does not throw away the open batch: the four mails are stored for good and their files
  // are deleted, so folder and data file agree.
  EXPECT_EQ(stored_mails(data_).size(), 4u);
  EXPECT_EQ(u8(ui.messages.back()), "登録 : 4　重複 : 0　エラー : 0");
  EXPECT_EQ(stopFlag.load(), 1);  // stays set until the next run clears it
  // A stopped run closes the progress display with the same last calls as a complete one.
  EXPECT_EQ(view.calls[view.calls.size() - 2].kind, 'H');
  // The next run clears it and goes through the rest.
  EXPECT_EQ(run(), (ImportCounts{6, 0, 0}));
  EXPECT_TRUE(file_names(transfer_).empty());
}

TEST_F(ImportRunTest, AnswerNoToAFailureEndsTheRunAfterThisFile) {
  // Rule 5 cuts "To: " up to the blank inside it: a failure for every mail.
  make_data(false, std::string(kNames) + format_row(1, 1, "eml", "") +
                       "UPDATE \"format\" SET \"名称5\" = 4, \"区切り10\" = 'To: ', \"区切り11\" = ' ';\n");
  for (int i = 0; i < 3; ++i)
    write_bytes(transfer_ / ("m" + std::to_string(i) + ".eml"), mail("s" + std::to_string(i)));
  testing::ScriptedUi ui;
  // One question is asked for each failing mail. Yes after m0.eml lets the run go on, No after
  // m1.eml ends it, and m2.eml is not read.
  ui.answers = {Answer::Yes, Answer::No};
  testing::RecordingView view;
  // A mail with a failure counts as an error only. m0 was stored but is not in the first number,
  // and m1, answered with No, was not stored at all.
  EXPECT_EQ(run(ui, view), (ImportCounts{0, 0, 2}));
  EXPECT_EQ(ui.questions.size(), 2u);
  // The first mail was stored although it counts as an error; every file stays.
  EXPECT_EQ(stored_mails(data_).size(), 1u);
  EXPECT_EQ(file_names(transfer_).size(), 3u);
  // Next run: the first is a duplicate now (still with its failure), the others go on.
  testing::ScriptedUi ui2;
  testing::RecordingView view2;
  // ui2 has no script and so answers Yes throughout. m0 is a duplicate now, and m1 and m2 are
  // stored, yet all three count as errors because each fails again; the second number stays 0.
  EXPECT_EQ(run(ui2, view2), (ImportCounts{0, 0, 3}));
  EXPECT_EQ(stored_mails(data_).size(), 3u);
}

TEST_F(ImportRunTest, NameIdWithoutARowGivesTheMessageAndNoTarget) {
  // The UPDATE has no WHERE and so reaches each format row, here the only one. 名称1 is the subject
  // rule's target, and 99 is not an id in kNames.
  make_data(false, std::string(kNames) + format_row(1, 1, "eml", "") + "UPDATE \"format\" SET \"名称1\" = 99;\n");
  write_bytes(transfer_ / "a.eml", mail("lost subject"));
  testing::ScriptedUi ui;
  testing::RecordingView view;
  // A rule that lost its target is no failure of the mail: the file counts as stored, and the
  // other fields are filled as usual.
  EXPECT_EQ(run(ui, view), (ImportCounts{1, 0, 0}));
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(u8(ui.messages[0]), "該当名称なし");
  const auto mails = stored_mails(data_);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].subject, u"");
  EXPECT_EQ(u8(mails[0].sender), "Taro <taro@example.jp>");
}

TEST_F(ImportRunTest, NoMessageForAFormatWithoutFiles) {
  // The same broken name id as in the test before, but no file with the extension xyz exists, so
  // the names of this format are not looked up.
  make_data(false, std::string(kNames) + format_row(1, 1, "xyz", "") + "UPDATE \"format\" SET \"名称1\" = 99;\n");
  testing::ScriptedUi ui;
  testing::RecordingView view;
  run(ui, view);
  ASSERT_EQ(ui.messages.size(), 1u);  // only the counts
}

TEST_F(ImportRunTest, UnreadableFilesCountAsErrorsAndStay) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  make_data(true);
  write_bytes(transfer_ / "a.eml", mail("a"));
  write_bytes(transfer_ / "b.eml", mail("b"));
  ::chmod((transfer_ / "a.eml").c_str(), 0);
  testing::ScriptedUi ui;
  testing::RecordingView view;
  // The failure of a.eml raises a question, the default answer Yes lets the run go on, and b.eml
  // is stored.
  EXPECT_EQ(run(ui, view), (ImportCounts{1, 0, 1}));
  ASSERT_EQ(ui.questions.size(), 1u);
  // The CR is part of the search text so that the number is matched whole: 3 does not match inside
  // 30. A file that cannot be opened gives 3; one that opens but cannot be read gives 4 in a test
  // below.
  EXPECT_NE(ui.questions[0].find(u"エラー　：　3\r"), std::u16string::npos);
  EXPECT_NE(ui.questions[0].find(u"a.eml"), std::u16string::npos);
  EXPECT_EQ(file_names(transfer_), std::vector<std::string>{"a.eml"});
  ::chmod((transfer_ / "a.eml").c_str(), 0600);
}

TEST_F(ImportRunTest, FilesThatCannotBeDeletedCountAsErrorsAndStay) {
  if (::geteuid() == 0) GTEST_SKIP() << "root deletes every file";
  make_data(true);
  write_bytes(transfer_ / "a.eml", mail("a"));
  ::chmod(transfer_.c_str(), 0500);  // files can be read but not deleted
  testing::ScriptedUi ui;
  testing::RecordingView view;
  // Kept in a variable so that the folder's permissions are restored before any assertion. An
  // ASSERT that left the test earlier would leave a folder TempFolder cannot empty.
  const ImportCounts counts = run(ui, view);
  ::chmod(transfer_.c_str(), 0700);
  // The mail is in the data file, yet the first number is 0: a failed delete turns a stored mail
  // into an error in the counts.
  EXPECT_EQ(counts, (ImportCounts{0, 0, 1}));
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_NE(ui.questions[0].find(u"エラー　：　5\r"), std::u16string::npos);
  EXPECT_EQ(file_names(transfer_), std::vector<std::string>{"a.eml"});
  EXPECT_EQ(stored_mails(data_).size(), 1u);  // the mail is stored: the next run finds a duplicate
  EXPECT_EQ(run(), (ImportCounts{0, 1, 0}));
}

// As root the permission tests above are skipped; these make the same failures otherwise: a link
// to a file that opens but cannot be read, and a stored mail's file swapped for a folder.
TEST_F(ImportRunTest, AFileThatCannotBeReadCountsAsAnErrorAndStays) {
  make_data(true);
  write_bytes(transfer_ / "a.eml", mail("a"));
  fs::create_symlink("/proc/self/mem", transfer_ / "b.eml");  // reading its start fails
  write_bytes(transfer_ / "c.eml", mail("c"));
  testing::ScriptedUi ui;
  testing::RecordingView view;
  EXPECT_EQ(run(ui, view), (ImportCounts{2, 0, 1}));
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_NE(ui.questions[0].find(u"エラー　：　4\r"), std::u16string::npos) << u8(ui.questions[0]);
  // The data number is the file's place in the run: b.eml comes second, after a.eml. The run goes
  // on behind it, so c.eml is stored as well.
  EXPECT_NE(ui.questions[0].find(u"ﾃﾞｰﾀ番号：　2\r"), std::u16string::npos) << u8(ui.questions[0]);
  EXPECT_NE(ui.questions[0].find(u"b.eml"), std::u16string::npos);
  EXPECT_EQ(file_names(transfer_), std::vector<std::string>{"b.eml"});
}

TEST_F(ImportRunTest, AStoredFileThatCannotBeDeletedIsAnErrorAndItsMailAStoredDuplicate) {
  make_data(true);
  write_bytes(transfer_ / "a.eml", mail("a"));
  testing::ScriptedUi ui;
  testing::RecordingView view;
  // After the mail was stored (its file waits for the commit), the file is swapped for a folder
  // that is not empty, which cannot be removed.
  view.on_events = [&] {
    const auto v = view.values();
    // Two values, 0 from the start and 1 from the first file, mean that a.eml has just been
    // handled. The test for an ordinary file keeps the swap to one time, as events may be let
    // through again while the values are still the same.
    if (v.size() == 2 && v.back() == 1 && fs::is_regular_file(transfer_ / "a.eml")) {
      fs::rename(transfer_ / "a.eml", folder_.path() / "a.eml.saved");
      fs::create_directory(transfer_ / "a.eml");
      write_bytes(transfer_ / "a.eml" / "inside", "x");
    }
  };
  EXPECT_EQ(run(ui, view), (ImportCounts{0, 0, 1}));
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_NE(ui.questions[0].find(u"エラー　：　5\r"), std::u16string::npos) << u8(ui.questions[0]);
  EXPECT_EQ(stored_mails(data_).size(), 1u);
  // The folder is cleared away and the saved file put back under its old name. Its mail was stored
  // in the first run, so the second one finds a duplicate and not a new mail.
  fs::remove_all(transfer_ / "a.eml");
  fs::rename(folder_.path() / "a.eml.saved", transfer_ / "a.eml");
  EXPECT_EQ(run(), (ImportCounts{0, 1, 0}));
}

TEST_F(ImportRunTest, TemplateFormatsReadMimeMail) {
  make_data(true);
  // Resent-Date stands before Date, so a plain search for "Date:" would take the wrong one. Sender
  // and subject are encoded words and the body is quoted-printable UTF-8; its last character has
  // four bytes, which become a surrogate pair in the UTF-16 text.
  const std::string mime_mail =
      "Received: from x\r\nResent-Date: Sat, 06 Mar 1999 10:00:00 +0900\r\n"
      "From: =?UTF-8?B?5bGx55Sw?= <y@x.jp>\r\nTo: a@b\r\n"
      "Subject: =?UTF-8?B?44GT44KT44Gr44Gh44GvIPCfmIA=?=\r\nDate: Fri, 05 Mar 1999 09:05:07 +0900\r\n"
      "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
      "caf=C3=A9 =F0=9F=98=80\r\n";
  write_bytes(transfer_ / "u.eml", mime_mail);
  EXPECT_EQ(run(), (ImportCounts{1, 0, 0}));
  const auto mails = stored_mails(data_);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(u8(mails[0].subject), "こんにちは 😀");
  EXPECT_EQ(u8(mails[0].sender), "山田 <y@x.jp>");
  EXPECT_EQ(u8(mails[0].recipient), "a@b");
  EXPECT_EQ(u8(mails[0].body), "café 😀");
  EXPECT_EQ(u8(mails[0].date), "1999/03/05 9:05:07");  // Date:, not Resent-Date:
  // The same mail again is a duplicate.
  write_bytes(transfer_ / "again.eml", mime_mail);
  // The first file was deleted when its mail was stored, so only again.eml is read. A different
  // file name does not make it a different mail.
  EXPECT_EQ(run(), (ImportCounts{0, 1, 0}));
}

TEST_F(ImportRunTest, EmptyAndHeaderOnlyFiles) {
  make_data(true);
  write_bytes(transfer_ / "empty.eml", "");
  write_bytes(transfer_ / "header.eml", "From: a@x\r\nSubject: only a header\r\n");
  // Neither a file without any bytes nor one without an empty line after the header is an error:
  // each becomes a stored mail, with the fields it lacks left empty.
  EXPECT_EQ(run(), (ImportCounts{2, 0, 0}));
  const auto mails = stored_mails(data_);
  ASSERT_EQ(mails.size(), 2u);
  // The empty mail has no criteria and no date; a second empty file is its duplicate.
  write_bytes(transfer_ / "empty2.eml", "");
  EXPECT_EQ(run(), (ImportCounts{0, 1, 0}));
}

TEST_F(ImportRunTest, CommandWithoutDataFileSaysSoAndDoesNothing) {
  testing::ScriptedUi ui;
  testing::RecordingView view;
  ProgressBar bar(view);
  const auto counts = run_ImportCommand(bar, ui, nullptr, nullptr, nullptr, u"/nonexistent/");
  // An empty optional, not three zeros, tells the caller that no run took place; a run over an
  // empty folder does return zeros, as the next test shows.
  EXPECT_FALSE(counts.has_value());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], kNoDataFileMessage);
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(ImportRunTest, CommandCreatesTheTransferFolder) {
  make_data(true);
  db::Database db = db::Database::open(data_);
  db::RecordSet formats = db.open_record_set(u"format");
  db::RecordSet names = db.open_record_set(u"名称");
  testing::ScriptedUi ui;
  testing::RecordingView view;
  ProgressBar bar(view);
  // Only the name is built here; the folder does not exist yet, and its name holds a blank.
  const fs::path fresh = folder_.path() / "new transfer";
  // The command takes the folder as UTF-16 text with a slash at its end, whereas import_Logs takes
  // a path.
  const auto counts = run_ImportCommand(bar, ui, &db, &formats, &names, utf8::to_utf16(fresh.string()) + u"/");
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(*counts, (ImportCounts{0, 0, 0}));
  EXPECT_TRUE(fs::is_directory(fresh));
}

TEST(CountsMessage, FullWidthSpacesAndPlainNumbers) {
  EXPECT_EQ(u8(counts_Message({12, 3, 0})), "登録 : 12　重複 : 3　エラー : 0");
  // Six digits appear without a grouping mark.
  EXPECT_EQ(u8(counts_Message({0, 0, 123456})), "登録 : 0　重複 : 0　エラー : 123456");
}

}  // namespace
}  // namespace kel
