// Mails from an mbox file and a maildir folder: the readers, and import_Source into a data file
// (same formats, duplicate check and store as the transfer folder; the source never changes).

#include <gtest/gtest.h>

#include <functional>

#include "db/database.h"
#include "db/db_error.h"
#include "import/mail_source.h"
#include "import/source_import.h"
#include "import_test_support.h"

namespace kel {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::stored_mails;
using testing::u8;
using testing::write_bytes;

// Drains the source until next returns false. A message that cannot be read still takes its place
// in the list as "<unreadable>", so the size and order checks see it instead of a silent gap.
std::vector<std::string> all_messages(MailSource& source) {
  std::vector<std::string> out;
  std::string bytes;
  bool readable = true;
  while (source.next(bytes, readable)) out.push_back(readable ? bytes : "<unreadable>");
  return out;
}

// "From here on" and "From nobody" both come straight after an empty line and still stay body
// text: an empty line before "From " is not enough, the rest of the line must look like an
// envelope too. The second envelope ends in CRLF and is recognised like the others.
TEST(MboxReader, SplitsAtEnvelopesAndUnquotesFromLines) {
  testing::TempFolder folder;
  const fs::path mbox = folder.path() / "in.mbox";
  write_bytes(mbox,
              "From a@x Mon Jan  1 10:00:00 2024\n"
              "Subject: one\n\nFrom here on, no envelope (no blank line before, no time)\n"
              ">From quoted\n>>From twice quoted\n>Fromage stays\n\n"
              "From b@x Tue Jan  2 11:00:00 2024\r\n"
              "Subject: two\r\n\r\nbody two\r\n\r\n"
              "From nobody, said the body after an empty line\n\n"
              "From c@x Wed Jan  3 12:00:00 2024\nSubject: three\n\nlast");
  MboxReader reader(mbox, 16);  // a tiny buffer: lines longer than it still come whole
  const auto messages = all_messages(reader);
  ASSERT_EQ(messages.size(), 3u);
  // One ">" is taken off a quoted "From " line, so ">>From" becomes ">From". ">Fromage" stays,
  // because "From" is not followed by a blank. The empty line before the next envelope belongs to
  // the mbox format, not to the message: the input has two line breaks after "stays", the result
  // one.
  EXPECT_EQ(messages[0],
            "Subject: one\n\nFrom here on, no envelope (no blank line before, no time)\n"
            "From quoted\n>From twice quoted\n>Fromage stays\n");
  // Line ends come through as they are in the file, CRLF and LF mixed within one message.
  EXPECT_EQ(messages[1], "Subject: two\r\n\r\nbody two\r\n\r\nFrom nobody, said the body after an empty line\n");
  EXPECT_EQ(messages[2], "Subject: three\n\nlast");
  // The envelopes and separator lines that were not handed out must still count as done, or the
  // progress would stop short of its total.
  EXPECT_EQ(reader.done(), reader.total());
}

// Without an envelope the whole file is one message, and an empty file gives none. Blank lines
// ahead of the first envelope are skipped and do not become a message of their own.
TEST(MboxReader, TextWithoutEnvelopeAndEmptyFiles) {
  testing::TempFolder folder;
  write_bytes(folder.path() / "plain", "Subject: bare\n\nno envelope at all\n");
  MboxReader plain(folder.path() / "plain");
  EXPECT_EQ(all_messages(plain), std::vector<std::string>{"Subject: bare\n\nno envelope at all\n"});
  write_bytes(folder.path() / "empty", "");
  MboxReader empty(folder.path() / "empty");
  EXPECT_TRUE(all_messages(empty).empty());
  write_bytes(folder.path() / "blank-start", "\n\nFrom a@x Mon Jan  1 10:00:00 2024\nSubject: s\n\nb\n");
  MboxReader blank(folder.path() / "blank-start");
  EXPECT_EQ(all_messages(blank), std::vector<std::string>{"Subject: s\n\nb\n"});
  // A missing file is reported by the constructor, before a caller can take it for an empty
  // mailbox.
  EXPECT_THROW(MboxReader(folder.path() / "missing"), std::runtime_error);
}

TEST(MaildirReader, ReadsCurAndNewNotTmp) {
  testing::TempFolder folder;
  const fs::path md = folder.path() / "Maildir";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(md / sub);
  // File 2 is written before file 1, so the expected order below cannot come from the order of
  // creation.
  write_bytes(md / "cur" / "2:2,S", "second");
  write_bytes(md / "cur" / "1:2,", "first");
  write_bytes(md / "cur" / ".hidden", "hidden");
  write_bytes(md / "new" / "3", "third");
  write_bytes(md / "tmp" / "4", "being written");
  MaildirReader reader(md);
  // The total is known before the first message is read and leaves out the hidden file and the one
  // in tmp, which may still be half written.
  EXPECT_EQ(reader.total(), 3);
  EXPECT_EQ(all_messages(reader), (std::vector<std::string>{"first", "second", "third"}));
  // The parent folder holds nothing but Maildir, with no cur or new directly inside, so it is
  // refused rather than read as an empty maildir.
  EXPECT_THROW(MaildirReader(folder.path()), std::runtime_error);
}

// Builds a mail that n makes unique twice, in the subject and in the seconds of the date: 7 gives
// 09:05:07. Keep n within 0 to 59, since a larger number is no valid second. The encoded word in
// the subject comes back as 日本, so mail(1) is stored as "日本 1".
std::string mail(int n, const std::string& body = "body") {
  return "From: Taro <taro@example.jp>\nTo: hanako@example.jp\nSubject: =?UTF-8?B?5pel5pys?= " + std::to_string(n) +
         "\nDate: Fri, 05 Mar 1999 09:05:" + (n < 10 ? "0" : "") + std::to_string(n) + " +0900\n\n" + body + "\n";
}

// Gives a test its own folder and data file. Each run opens the file and closes it again before
// returning, so stored_mails reads a closed file and a later run in the same test meets what the
// earlier one stored.
class SourceImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // stopFlag is global and outlives a test. It is cleared here and again in TearDown, so that a
    // test which stops its run cannot stop the next one.
    stopFlag = 0;
    data_ = testing::make_data_file(folder_.path());
  }
  void TearDown() override { stopFlag = 0; }

  // before gets the open database ahead of the import. A setting that belongs to the connection,
  // such as a page limit, has to be made there, because run opens its own connection and closes it
  // at the end.
  ImportCounts run(MailSource& source, testing::ScriptedUi& ui, testing::RecordingView& view,
                   const std::function<void(db::Database&)>& before = {}) {
    db::Database db = db::Database::open(data_);
    if (before) before(db);
    db::RecordSet formats = db.open_record_set(u"format");
    db::RecordSet names = db.open_record_set(u"名称");
    ProgressBar bar(view);
    const ImportCounts counts = import_Source(bar, ui, db, formats, names, source);
    formats.close();
    names.close();
    db.close();
    return counts;
  }
  // For runs where just the counts matter: the prompts and progress calls are recorded in local
  // objects and dropped.
  ImportCounts run(MailSource& source) {
    testing::ScriptedUi ui;
    testing::RecordingView view;
    return run(source, ui, view);
  }

  testing::TempFolder folder_;
  fs::path data_;
};

TEST_F(SourceImportTest, MboxAndMaildirGiveTheSameRecordsAndASecondRunStoresNothing) {
  // The digit after "09:05:0" is the loop number itself, so this envelope text fits numbers up to
  // 9.
  std::string box;
  for (int n = 1; n <= 5; ++n)
    box += "From taro@example.jp Fri Mar  5 09:05:0" + std::to_string(n) + " 1999\n" + mail(n) + "\n";
  const fs::path mbox = folder_.path() / "box.mbox";
  write_bytes(mbox, box);
  MboxReader reader(mbox);
  testing::ScriptedUi ui;
  testing::RecordingView view;
  // The counts stand in the order stored, duplicates, errors, as in the message checked next.
  EXPECT_EQ(run(reader, ui, view), (ImportCounts{5, 0, 0}));
  EXPECT_EQ(u8(ui.messages.back()), "登録 : 5　重複 : 0　エラー : 0");
  EXPECT_EQ(read_bytes(mbox), box);  // the source is only read
  const auto mails = stored_mails(data_);
  ASSERT_EQ(mails.size(), 5u);
  EXPECT_EQ(u8(mails[0].subject), "日本 1");
  EXPECT_EQ(u8(mails[0].sender), "Taro <taro@example.jp>");
  EXPECT_EQ(u8(mails[0].body), "body");
  EXPECT_EQ(mails[0].formatno, 1);
  ASSERT_FALSE(view.calls.empty());
  EXPECT_EQ(view.calls.front().kind, 'S');

  // A new reader is needed because the first one has been read to its end. All five mails are now
  // found in the data file.
  MboxReader again(mbox);
  EXPECT_EQ(run(again), (ImportCounts{0, 5, 0}));

  const fs::path md = folder_.path() / "Maildir";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(md / sub);
  // Odd numbers go to cur and even ones to new. Mails 1 to 5 have the same text as those from the
  // mbox, so the format they come from must not matter to the duplicate check, and 6 alone is new:
  // one stored, five duplicates.
  for (int n = 1; n <= 6; ++n) write_bytes(md / (n % 2 ? "cur" : "new") / std::to_string(n), mail(n));
  MaildirReader maildir(md);
  EXPECT_EQ(run(maildir), (ImportCounts{1, 5, 0}));
  EXPECT_EQ(stored_mails(data_).size(), 6u);
  // A mail reader would move a seen file from new to cur; the import leaves it where it was.
  EXPECT_TRUE(fs::exists(md / "new" / "6"));
}

TEST_F(SourceImportTest, StopEndsTheRunAfterTheCurrentMessageAndTheNextRunCompletes) {
  std::string box;
  // The envelope line is the same for all 40 messages. They differ in the subject, date and body
  // that mail puts in, so none may be taken for a duplicate of another.
  for (int n = 1; n <= 40; ++n)
    box += "From taro@example.jp Fri Mar  5 09:05:00 1999\n" + mail(n % 60, "body " + std::to_string(n)) + "\n";
  const fs::path mbox = folder_.path() / "box.mbox";
  write_bytes(mbox, box);
  testing::ScriptedUi ui;
  testing::RecordingView view;
  int progress_calls = 0;
  // Stands in for a user who presses stop while the import lets events through: the tenth such
  // call sets the flag in the middle of the run.
  view.on_events = [&] {
    if (++progress_calls == 10) stopFlag = 1;
  };
  MboxReader reader(mbox);
  const ImportCounts first = run(reader, ui, view);
  EXPECT_GT(first.stored, 0);
  EXPECT_LT(first.stored, 40);
  // A message counted as stored must be in the file, also when the run was cut short.
  EXPECT_EQ(static_cast<std::int32_t>(stored_mails(data_).size()), first.stored);
  MboxReader rest(mbox);
  // The second run reads the mbox from the start. If the first had stored 9, this one finds 9
  // duplicates and stores the other 31.
  const ImportCounts second = run(rest);
  EXPECT_EQ(second.stored + first.stored, 40);
  EXPECT_EQ(second.duplicates, first.stored);
  EXPECT_EQ(stored_mails(data_).size(), 40u);
}

// A full disk would fail every following message: the run ends at once with the cause, asks
// nothing, and the data file holds exactly the messages counted as stored.
TEST_F(SourceImportTest, AFullDiskEndsTheRunAtOnce) {
  std::string box;
  // For message 60 the number wraps to 0, so the 60 subjects and dates still differ. The bodies
  // add up to more than 1.2 million characters.
  for (int n = 1; n <= 60; ++n)
    box += "From taro@example.jp Fri Mar  5 09:05:00 1999\n" +
           mail(n % 60, std::string(20000, 'x') + std::to_string(n)) + "\n";
  const fs::path mbox = folder_.path() / "box.mbox";
  write_bytes(mbox, box);
  testing::ScriptedUi ui;
  testing::RecordingView view;
  MboxReader reader(mbox);
  // The 40 extra pages give 40 x 4096 = 163,840 bytes, far less than the bodies need, so the limit
  // is hit long before the mbox ends.
  const auto pages = fs::file_size(data_) / 4096 + 40;  // room for a few messages only
  const ImportCounts counts =
      run(reader, ui, view, [&](db::Database& db) { db.execute("PRAGMA max_page_count = " + std::to_string(pages)); });
  EXPECT_EQ(counts.ended_by_error, db::err::kDiskFull);
  EXPECT_LT(counts.stored, 60);
  EXPECT_TRUE(ui.questions.empty()) << "asked once per message";
  // First the cause, then the usual counts: the user learns how many messages got in although the
  // run failed.
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_NE(ui.messages[0].find(db::describe_error(db::err::kDiskFull)), std::u16string::npos) << u8(ui.messages[0]);
  EXPECT_EQ(ui.messages[1], counts_Message(counts));
  EXPECT_EQ(static_cast<std::int32_t>(stored_mails(data_).size()), counts.stored);
  EXPECT_EQ(read_bytes(mbox), box);
}

TEST_F(SourceImportTest, BrokenMessagesAreStoredWithWhatCanBeRead) {
  // The mail with the NUL is built with an explicit length of 25, because a plain literal would
  // end at the NUL. Count again when its text changes.
  const std::string broken[] = {
      "Subject: bad base64\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n@@@@\n",
      "Subject: unknown charset\nContent-Type: text/plain; charset=x-nowhere\n\nabc\n",
      "Subject: no boundary\nContent-Type: multipart/mixed\n\ntext\n",
      std::string("Subject: nul\n\nnul\0inside\n", 25),
      "no header at all",
  };
  std::string box;
  for (const std::string& m : broken) box += "From x@y Fri Mar  5 09:05:00 1999\n" + m + "\n";
  const fs::path mbox = folder_.path() / "broken.mbox";
  write_bytes(mbox, box);
  MboxReader reader(mbox);
  // Damage inside a message is not an import error: all five are stored, even the one without a
  // header, and none passes for a duplicate of another.
  EXPECT_EQ(run(reader), (ImportCounts{5, 0, 0}));
  const auto mails = stored_mails(data_);
  ASSERT_EQ(mails.size(), 5u);
  EXPECT_EQ(u8(mails[1].subject), "unknown charset");
  EXPECT_EQ(u8(mails[1].body), "abc");
  // The NUL is dropped and the text behind it is kept.
  EXPECT_EQ(u8(mails[3].body), "nulinside");
}

}  // namespace
}  // namespace kel
