// Mails from an mbox file and a maildir folder: the readers, and import_Source into a data file
// (same formats, duplicate check and store as the transfer folder; the source never changes).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>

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
using testing::write_settled;

// Drains the source until next() returns false and keeps a mail that could not be read as the text
// "<unreadable>", so one comparison checks content, order and failures together. The source is at
// its end afterwards; reading the same mails again needs a new reader.
std::vector<std::string> all_messages(MailSource& source) {
  std::vector<std::string> out;
  std::string bytes;
  bool readable = true;
  while (source.next(bytes, readable)) out.push_back(readable ? bytes : "<unreadable>");
  return out;
}

// Both body lines starting with "From " follow an empty line, so it is their form, without an
// envelope's time, that keeps them in the mail. Unquoting takes off one ">": ">>From" becomes
// ">From", while ">Fromage" stays because no blank follows "From".
TEST(MboxReader, SplitsAtEnvelopesAndUnquotesFromLines) {
  testing::TempFolder folder;
  const fs::path mbox = folder.path() / "in.mbox";
  // The last mail ends with "last\n" and no empty line after it, so the file has to look rested;
  // just written, that mail would be left for the next run.
  write_settled(mbox,
                "From a@x Mon Jan  1 10:00:00 2024\n"
                "Subject: one\n\nFrom here on, no envelope (no blank line before, no time)\n"
                ">From quoted\n>>From twice quoted\n>Fromage stays\n\n"
                "From b@x Tue Jan  2 11:00:00 2024\r\n"
                "Subject: two\r\n\r\nbody two\r\n\r\n"
                "From nobody, said the body after an empty line\n\n"
                "From c@x Wed Jan  3 12:00:00 2024\nSubject: three\n\nlast\n");
  MboxReader reader(mbox, 16);  // a tiny buffer: lines longer than it still come whole
  const auto messages = all_messages(reader);
  ASSERT_EQ(messages.size(), 3u);
  // The empty line before the next envelope belongs to the mbox form and is dropped, so
  // "stays\n\n" in the file ends as "stays\n" here.
  EXPECT_EQ(messages[0],
            "Subject: one\n\nFrom here on, no envelope (no blank line before, no time)\n"
            "From quoted\n>From twice quoted\n>Fromage stays\n");
  EXPECT_EQ(messages[1], "Subject: two\r\n\r\nbody two\r\n\r\nFrom nobody, said the body after an empty line\n");
  EXPECT_EQ(messages[2], "Subject: three\n\nlast\n");
  EXPECT_EQ(reader.done(), reader.total());
}

// A file with text but no envelope is refused, and so is a missing one, whereas a file of zero
// bytes is a valid mbox without mails. Empty lines before the first envelope are passed over.
TEST(MboxReader, TextWithoutEnvelopeIsNoMboxAndEmptyFilesHoldNoMessage) {
  testing::TempFolder folder;
  write_bytes(folder.path() / "plain", "Subject: bare\n\nno envelope at all\n");
  EXPECT_THROW(MboxReader(folder.path() / "plain"), MailSourceError);
  write_bytes(folder.path() / "empty", "");
  MboxReader empty(folder.path() / "empty");
  EXPECT_TRUE(all_messages(empty).empty());
  write_settled(folder.path() / "blank-start", "\n\nFrom a@x Mon Jan  1 10:00:00 2024\nSubject: s\n\nb\n");
  MboxReader blank(folder.path() / "blank-start");
  EXPECT_EQ(all_messages(blank), std::vector<std::string>{"Subject: s\n\nb\n"});
  EXPECT_THROW(MboxReader(folder.path() / "missing"), MailSourceError);
}

// The n % 10 keeps the seconds at two digits for any n that is not negative, e.g. 13 gives
// "10:00:03"; the reader accepts a "From " line as an envelope only when it has the right form.
std::string envelope(int n) { return "From a@x Mon Jan  1 10:00:0" + std::to_string(n % 10) + " 2024\n"; }

// Inputs that are no mbox, or whose messages cannot all be taken: what the reader gives, skips,
// leaves for the next run, and what it says.
TEST(MboxReader, BadInputsGiveCountsAndMessagesNotSilentResults) {
  struct Case {
    const char* name;
    // Builds the input in the case's own temporary folder and returns the path to open, which may
    // lie elsewhere, as for the device.
    std::function<fs::path(const fs::path& folder)> make;
    // Runs between the reader's construction and the first next(); left empty where the file stays
    // as it is.
    std::function<void(const fs::path& file)> after_open;  // the file changes while it is read
    std::int64_t limit;
    std::vector<std::string> messages;  // "<unreadable>" for one not read
    std::int64_t empty;
    bool unfinished;
    std::string said;  // in the refusal, the problem or the notes; "" when nothing is said
  };
  // The bytes are captured by value because the returned function is called long after this
  // parameter is gone. The file is written as rested, so that its age does not cause the last mail
  // to be left.
  const auto file = [](std::string bytes) {
    return [bytes](const fs::path& folder) {
      write_settled(folder / "box", bytes);
      return folder / "box";
    };
  };
  // Five mails whose line ends are all a bare CR. The first four lose the empty line before the
  // next envelope and end in "body\r"; the fifth has no envelope after it and keeps "body\r\r".
  std::string cr_only;
  for (int n = 1; n <= 5; ++n) {
    std::string line = envelope(n);
    line.back() = '\r';
    cr_only += line + "Subject: " + std::to_string(n) + "\r\rbody\r\r";
  }
  // One MiB from a generator with a fixed seed, so each run reads the same bytes. The shift by 16
  // takes higher bits, since the low bits of such a generator repeat after short periods.
  std::string random(1 << 20, '\0');
  std::uint32_t seed = 12345;
  for (char& c : random) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  // Stops inside a line: the writer's "wo, and more of it" later completes "body t". With "\n\n"
  // added instead, the second mail is whole, and the envelope appended behind it makes its empty
  // line a separator that is dropped.
  const std::string two = envelope(1) + "Subject: 1\n\nbody one\n\n" + envelope(2) + "Subject: 2\n\nbody t";
  // A row with no messages and a text in `said` is either refused by the constructor or gives
  // nothing. In the row of empty messages envelopes 1, 2 and 4 have no content, which makes the
  // count 3. A mail over the limit costs only itself: the small one behind it is still read.
  const Case cases[] = {
      {"CR-only line ends",
       file(cr_only),
       {},
       kMessageLimitBytes,
       {"Subject: 1\r\rbody\r", "Subject: 2\r\rbody\r", "Subject: 3\r\rbody\r", "Subject: 4\r\rbody\r",
        "Subject: 5\r\rbody\r\r"},
       0,
       false,
       ""},
      {"a folder",
       [](const fs::path& f) {
         fs::create_directory(f / "dir");
         return f / "dir";
       },
       {},
       kMessageLimitBytes,
       {},
       0,
       false,
       "dir はフォルダです"},
      {"a FIFO",
       [](const fs::path& f) {
         ::mkfifo((f / "fifo").c_str(), 0600);
         // Nothing writes to this FIFO, so a plain blocking open for reading would wait forever;
         // the case ends only because the reader refuses the path by its kind.
         return f / "fifo";
       },
       {},
       kMessageLimitBytes,
       {},
       0,
       false,
       "FIFO（名前付きパイプ）です"},
      {"a device",
       [](const fs::path&) { return fs::path("/dev/zero"); },
       {},
       kMessageLimitBytes,
       {},
       0,
       false,
       "デバイスです"},
      {"random bytes", file(random), {}, kMessageLimitBytes, {}, 0, false, "mbox ファイルではありません"},
      {"empty messages",
       file(envelope(1) + "\n" + envelope(2) + "\n\n\n" + envelope(3) + "S: x\n\nb\n\n" + envelope(4)),
       {},
       kMessageLimitBytes,
       {"S: x\n\nb\n"},
       3,
       false,
       "空のメール 3 通を読み飛ばしました。"},
      {"a last mail still being written",
       file(two),
       [](const fs::path& f) { std::ofstream(f, std::ios::app | std::ios::binary) << "wo, and more of it\n"; },
       kMessageLimitBytes,
       {"Subject: 1\n\nbody one\n"},
       0,
       true,
       "最後のメールは終わりが確認できないため"},
      {"a next mail being appended",
       file(two + "\n\n"),
       [](const fs::path& f) { std::ofstream(f, std::ios::app | std::ios::binary) << envelope(3) << "Subj"; },
       kMessageLimitBytes,
       {"Subject: 1\n\nbody one\n", "Subject: 2\n\nbody t\n"},
       0,
       false,
       ""},
      {"a message over the limit",
       file(envelope(1) + "S: 1\n\n" + std::string(5000, 'x') + "\n\n" + envelope(2) + "S: 2\n\nsmall\n"),
       {},
       1000,
       {"<unreadable>", "S: 2\n\nsmall\n"},
       0,
       false,
       "メールの大きさが上限の 1000 バイト を超えている"},
      {"one line over the limit without a line end",
       file(envelope(1) + std::string(5000, '\0')),
       {},
       1000,
       {"<unreadable>"},
       0,
       false,
       "上限の 1000 バイト"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempFolder folder;
    const fs::path path = c.make(folder.path());
    // Held by pointer so that the construction can stand inside the try block while the reader
    // lives on after it.
    std::unique_ptr<MboxReader> reader;
    try {
      reader = std::make_unique<MboxReader>(path, 4096, c.limit);
    } catch (const MailSourceError& e) {
      // A refusal is right only for a row that expects no mails.
      EXPECT_TRUE(c.messages.empty());
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
      // Searching for an empty text succeeds in any string, so a refusal in a row that expects
      // silence has to be caught here.
      EXPECT_FALSE(c.said.empty()) << e.what();
      continue;
    }
    if (c.after_open) c.after_open(path);
    std::string said;
    std::vector<std::string> messages;
    std::string bytes;
    bool readable = true;
    while (reader->next(bytes, readable)) {
      messages.push_back(readable ? bytes : "<unreadable>");
      // problem() belongs to the mail just returned, so it is collected inside the loop; the notes
      // concern the file as a whole and are read once it is at its end.
      said += u8(reader->problem());
    }
    for (const std::u16string& note : reader->notes()) said += u8(note);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(reader->empty_messages(), c.empty);
    EXPECT_EQ(reader->left_unfinished(), c.unfinished);
    if (c.said.empty()) {
      // Silence needs its own comparison, since find("") would match whatever was said.
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
  }
}

// A writer that appends without a lock and paused inside the last mail before the read began
// leaves a file that does not change while it is read. Its last mail is taken only when it ends
// with an empty line, or when the file ends with a line end and has rested a while; otherwise it is
// left (and said) for the next run, which takes it once the writer has finished.
TEST(MboxReader, TheLastMailOfAnUnchangedFileIsTakenOnlyWhenItLooksWhole) {
  struct Case {
    const char* name;
    // Already written with the row's own line ends; cr_lines converts only the part before it.
    std::string last;  // the last mail's bytes after its envelope
    bool rested;       // last changed a minute ago (else just now)
    bool cr_lines;
    bool taken;
    std::string said;  // in the notes when left
  };
  // In these rows a file that has rested gives up its last mail however it ends, even inside "body
  // t". In a file just written only an empty line at the end proves the mail whole, and the CR
  // rows follow the same rule.
  const Case cases[] = {
      {"ends with an empty line, just written", "Subject: 2\n\nbody two\n\n", false, false, true, ""},
      {"ends with an empty line, rested", "Subject: 2\n\nbody two\n\n", true, false, true, ""},
      {"ends with a line end, rested", "Subject: 2\n\nbody two\n", true, false, true, ""},
      {"ends with a line end, just written", "Subject: 2\n\nbody t\n", false, false, false,
       "空行で終わっておらず、ファイルが 5 秒以内に変更されています"},
      {"stops inside a line, just written", "Subject: 2\n\nbody t", false, false, false,
       "最後の行が改行で終わっていません"},
      {"stops inside a line, rested", "Subject: 2\n\nbody t", true, false, true, ""},
      {"stops inside the header, just written", "Subject: 2\nFrom: a@", false, false, false, "改行で終わっていません"},
      {"CR-only lines, ends with a line end, rested", "Subject: 2\r\rbody two\r", true, true, true, ""},
      {"CR-only lines, ends with an empty line, just written", "Subject: 2\r\rbody two\r\r", false, true, true, ""},
      {"CR-only lines, ends with a line end, just written", "Subject: 2\r\rbody t\r", false, true, false,
       "5 秒以内に変更されています"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempFolder folder;
    const fs::path box = folder.path() / "box";
    // The first mail is followed by an envelope, so it is whole in every row; only the mail after
    // envelope 2 is in doubt.
    std::string first = envelope(1) + "Subject: 1\n\nbody one\n\n" + envelope(2);
    if (c.cr_lines) std::replace(first.begin(), first.end(), '\n', '\r');
    // The two helpers differ in the file's time of last change: a minute ago here, now in the
    // other branch. That is what the 5 second rule looks at.
    if (c.rested)
      write_settled(box, first + c.last);
    else
      write_bytes(box, first + c.last);
    const std::string eol = c.cr_lines ? "\r" : "\n";
    const std::string one = "Subject: 1" + eol + eol + "body one" + eol;
    std::vector<std::string> expected{one};
    if (c.taken) {
      std::string last = c.last;
      // The empty line that ends the mbox's last mail is the mail's own (no envelope follows).
      expected.push_back(last);
    }
    {
      // This reader lives in a block of its own, so it is gone before the writer goes on.
      MboxReader reader(box);
      EXPECT_EQ(all_messages(reader), expected);
      EXPECT_EQ(reader.left_unfinished(), !c.taken);
      std::string said;
      for (const std::u16string& note : reader.notes()) said += u8(note);
      if (c.taken) {
        EXPECT_EQ(said, "");
      } else {
        EXPECT_NE(said.find("box の最後のメールは書き込みの途中かもしれないため読み込んでいません"), std::string::npos)
            << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find("次回の読み込みで取り込みます"), std::string::npos) << said;
      }
    }
    // A mail already taken has nothing left to finish.
    if (c.taken) continue;
    // The writer finishes the mail; the next run takes it whole, with nothing cut short.
    std::ofstream(box, std::ios::app | std::ios::binary) << "wo, the rest" << eol << eol;
    // The stream of the append was a temporary and closed at the end of its statement, so the new
    // bytes are in the file by now. The file has just changed, and the mail is taken because it
    // now ends with an empty line.
    MboxReader next(box);
    const std::vector<std::string> messages = all_messages(next);
    // Stops the test here if the mail is still held back, as the next line reads messages[1].
    ASSERT_EQ(messages.size(), 2u);
    // The mail is read again from its envelope, not from where the first run stopped: "body t" and
    // "wo, the rest" come as one line.
    EXPECT_EQ(messages[1], c.last + "wo, the rest" + eol + eol);
    EXPECT_FALSE(next.left_unfinished());
  }
}

// A mail delivery program that appends to an mbox holds its lock until the mail is whole: while
// another program holds it, the last mail is left for the next run, whichever kind of lock it is.
TEST(MboxReader, TheLastMailIsLeftWhileAWriterHoldsTheLock) {
  struct Lock {
    const char* name;
    // Takes the lock on `file`; the returned function gives it up.
    std::function<std::function<void()>(const fs::path& file)> take;
  };
  const Lock locks[] = {
      {"a lock file beside it",
       [](const fs::path& file) {
         // The lock is the mere existence of "box.lock"; it has no content, and removing it gives
         // the lock up.
         const fs::path dot = file.string() + ".lock";
         write_bytes(dot, "");
         return std::function<void()>([dot] { fs::remove(dot); });
       }},
      {"an flock",
       [](const fs::path& file) {
         // An flock belongs to the open file description, so this one also stands against a reader
         // that opens the file itself in the same process. Closing the only descriptor releases
         // it.
         const int fd = ::open(file.c_str(), O_RDWR);
         EXPECT_EQ(::flock(fd, LOCK_EX), 0);
         return std::function<void()>([fd] { ::close(fd); });
       }},
      {"an fcntl write lock of another process",
       [](const fs::path& file) {
         // Locks of fcntl belong to a process and never conflict with that process's own, so a
         // child has to hold this one. The first pipe tells the parent that the lock is taken, the
         // second tells the child when to end.
         int locked[2], release[2];
         EXPECT_EQ(::pipe(locked), 0);
         EXPECT_EQ(::pipe(release), 0);
         const pid_t child = ::fork();
         if (child == 0) {
           ::close(locked[0]);
           ::close(release[1]);  // else its own end keeps the release pipe open
           const int fd = ::open(file.c_str(), O_RDWR);
           // The word struct is needed because the function flock hides the type's name. The
           // zeroed start and length, counted from SEEK_SET, cover the whole file, however far it
           // grows.
           struct flock lock {};
           lock.l_type = F_WRLCK;
           lock.l_whence = SEEK_SET;
           char c = ::fcntl(fd, F_SETLKW, &lock) == 0 ? 'y' : 'n';
           // After its answer the child blocks in read() until the parent closes the release pipe;
           // the end of input then returns 0 and the child exits, which drops the lock. _exit
           // keeps the copy of the test program from running exit handlers or flushing buffers it
           // shares with the parent.
           if (::write(locked[1], &c, 1) != 1 || ::read(release[0], &c, 1) < 0) _exit(1);
           _exit(0);
         }
         char c = 0;
         // Waits for the child's answer, so the lock is surely held before the reader opens the
         // file.
         EXPECT_EQ(::read(locked[0], &c, 1), 1);
         EXPECT_EQ(c, 'y');
         ::close(locked[0]);
         ::close(locked[1]);
         ::close(release[0]);
         // The capture copies the whole array, so the descriptors outlive this function. Closing
         // the write end lets the child go, and waitpid makes sure that it has ended, and its lock
         // with it, before the file is read again.
         return std::function<void()>([child, release] {
           ::close(release[1]);
           int status = 0;
           ::waitpid(child, &status, 0);
         });
       }},
  };
  for (const Lock& lock : locks) {
    SCOPED_TRACE(lock.name);
    testing::TempFolder folder;
    const fs::path box = folder.path() / "box";
    // Rested and ending with a line end, this last mail would be taken if nobody held a lock, so
    // the lock is the one reason to leave it.
    write_settled(box, envelope(1) + "Subject: 1\n\nbody one\n\n" + envelope(2) + "Subject: 2\n\nbody t\n");
    const std::function<void()> release = lock.take(box);
    {
      MboxReader reader(box);
      EXPECT_EQ(all_messages(reader), std::vector<std::string>{"Subject: 1\n\nbody one\n"});
      EXPECT_TRUE(reader.left_unfinished());
      ASSERT_EQ(reader.notes().size(), 1u);
      EXPECT_NE(u8(reader.notes()[0]).find("他のプログラムが書き込み中です"), std::string::npos);
    }
    release();
    // The file is the same as before; giving up the lock is enough to get the second mail, with no
    // note left.
    MboxReader reader(box);
    EXPECT_EQ(all_messages(reader), (std::vector<std::string>{"Subject: 1\n\nbody one\n", "Subject: 2\n\nbody t\n"}));
    EXPECT_FALSE(reader.left_unfinished());
    EXPECT_TRUE(reader.notes().empty());
  }
}

// The mails come from cur/ before new/, and by name within cur/, although "2:2,S" was written
// first. Names with a leading dot and files in tmp/ are neither read nor counted in total().
TEST(MaildirReader, ReadsCurAndNewNotTmp) {
  testing::TempFolder folder;
  const fs::path md = folder.path() / "Maildir";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(md / sub);
  write_bytes(md / "cur" / "2:2,S", "second");
  write_bytes(md / "cur" / "1:2,", "first");
  write_bytes(md / "cur" / ".hidden", "hidden");
  write_bytes(md / "new" / "3", "third");
  write_bytes(md / "tmp" / "4", "being written");
  MaildirReader reader(md);
  EXPECT_EQ(reader.total(), 3);
  EXPECT_EQ(all_messages(reader), (std::vector<std::string>{"first", "second", "third"}));
  // The parent folder holds just "Maildir", with none of the subfolders that make a maildir, and
  // is refused.
  EXPECT_THROW(MaildirReader(folder.path()), std::runtime_error);
}

// What counts is where a link ends, not how it is written: absolute or relative, a target outside
// the maildir is not read.
TEST(MaildirReader, ReadsOnlyFilesInsideTheFolderAndCountsLinksLeadingOut) {
  testing::TempFolder folder;
  const fs::path md = folder.path() / "Maildir";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(md / sub);
  write_bytes(folder.path() / "secret", "outside");
  write_bytes(md / "cur" / "1", "one");
  // Files in tmp/ are not listed themselves, so this text can only arrive through the link cur/3.
  write_bytes(md / "tmp" / "kept", "inside, through a link");
  fs::create_symlink(folder.path() / "secret", md / "cur" / "2");  // absolute, out
  fs::create_symlink("../tmp/kept", md / "cur" / "3");             // relative, in
  fs::create_symlink("../../secret", md / "new" / "4");            // relative, out
  fs::create_symlink("../tmp/missing", md / "new" / "5");          // leads nowhere
  MaildirReader reader(md);
  EXPECT_EQ(all_messages(reader), (std::vector<std::string>{"one", "inside, through a link"}));
  // Links cur/2 and new/4 lead out. The link that leads nowhere is neither returned as a mail nor
  // counted here.
  EXPECT_EQ(reader.links_outside(), 2);
  ASSERT_EQ(reader.notes().size(), 1u);
  EXPECT_EQ(u8(reader.notes()[0]), "フォルダの外を指すシンボリックリンク 2 個は読み込みませんでした。");
}

TEST(MaildirReader, AFolderThatCannotBeReadIsRefusedWithItsNameAndTheReason) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& cur)> make;
    const char* reason;
  };
  // A vector, because the row on permissions is added only where it can fail.
  std::vector<Case> cases = {
      {"cur/ is a file", [](const fs::path& cur) { write_bytes(cur, "x"); }, "フォルダではありません"},
      {"cur/ is a link to itself", [](const fs::path& cur) { fs::create_symlink("cur", cur); },
       "シンボリックリンクが循環しています"},
  };
  if (::geteuid() != 0)  // the superuser reads any folder
    cases.push_back({"cur/ may not be read",
                     [](const fs::path& cur) {
                       fs::create_directory(cur);
                       fs::permissions(cur, fs::perms::none);
                     },
                     "読み取りの権限がありません"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempFolder folder;
    const fs::path md = folder.path() / "Maildir";
    fs::create_directories(md / "new");
    // A readable mail in new/ does not save the maildir: one subfolder that cannot be read refuses
    // it whole, so nobody takes part of the mails for all of them.
    write_bytes(md / "new" / "1", "one");
    c.make(md / "cur");
    try {
      MaildirReader reader(md);
      ADD_FAILURE() << "accepted";
    } catch (const MailSourceError& e) {
      EXPECT_EQ(std::string(e.what()),
                "maildir のフォルダ " + (md / "cur").string() + " を読み込むことができません（" + c.reason + "）。");
    }
    // Gives the owner the rights back so that the folder can be listed again, as a recursive
    // delete needs. The error code takes up the failure for the link to itself, which cannot be
    // followed.
    std::error_code ec;
    fs::permissions(md / "cur", fs::perms::owner_all, ec);
  }
}

// A file name may hold bytes that a terminal obeys. Control characters are shown as \x and two hex
// digits, so ESC becomes \x1B and \a becomes \x07, and the printable rest stays as it is.
TEST(MaildirReader, NamesInReportsShowControlCharactersEscaped) {
  testing::TempFolder folder;
  const fs::path md = folder.path() / "Maildir";
  fs::create_directories(md / "cur");
  write_bytes(md / "cur" / "\x1b[2J\x1b]0;owned\a", "mail");
  MaildirReader reader(md);
  std::string bytes;
  bool readable = false;
  ASSERT_TRUE(reader.next(bytes, readable));
  EXPECT_EQ(reader.current_name(), "cur/\\x1B[2J\\x1B]0;owned\\x07");
  EXPECT_THROW(MaildirReader(folder.path() / "\x1b[31m"), MailSourceError);
  // Constructs it once more because EXPECT_THROW does not hand over the text of the exception.
  try {
    MaildirReader missing(folder.path() / "\x1b[31m");
  } catch (const MailSourceError& e) {
    EXPECT_EQ(std::string(e.what()).find('\x1b'), std::string::npos) << e.what();
  }
}

// Subject and date both depend on n, so mails with different n are no duplicates of each other. n
// becomes the seconds, filled up to two digits, and must stay within 0 to 59; the callers with
// more mails pass n % 60.
std::string mail(int n, const std::string& body = "body") {
  return "From: Taro <taro@example.jp>\nTo: hanako@example.jp\nSubject: =?UTF-8?B?5pel5pys?= " + std::to_string(n) +
         "\nDate: Fri, 05 Mar 1999 09:05:" + (n < 10 ? "0" : "") + std::to_string(n) + " +0900\n\n" + body + "\n";
}

// Gives each test a data file of its own. run() opens it, imports and closes everything again, so
// a test can run twice on the same file and read the stored mails in between.
class SourceImportTest : public ::testing::Test {
 protected:
  // The stop flag is global and one of these tests raises it, so it is cleared before and after
  // each test.
  void SetUp() override {
    stopFlag = 0;
    data_ = testing::make_data_file(folder_.path());
  }
  void TearDown() override { stopFlag = 0; }

  ImportCounts run(MailSource& source, testing::ScriptedUi& ui, testing::RecordingView& view,
                   const std::function<void(db::Database&)>& before = {}) {
    db::Database db = db::Database::open(data_);
    // Runs on the very connection that the import uses, before any table is open; a limit set on
    // another connection would not reach the import.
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
  // For runs where only the counts matter; what the import says or shows is thrown away.
  ImportCounts run(MailSource& source) {
    testing::ScriptedUi ui;
    testing::RecordingView view;
    return run(source, ui, view);
  }

  testing::TempFolder folder_;
  fs::path data_;
};

TEST_F(SourceImportTest, MboxAndMaildirGiveTheSameRecordsAndASecondRunStoresNothing) {
  std::string box;
  for (int n = 1; n <= 5; ++n)
    box += "From taro@example.jp Fri Mar  5 09:05:0" + std::to_string(n) + " 1999\n" + mail(n) + "\n";
  const fs::path mbox = folder_.path() / "box.mbox";
  write_bytes(mbox, box);
  MboxReader reader(mbox);
  testing::ScriptedUi ui;
  testing::RecordingView view;
  // The counts stand in the order stored, duplicates, errors. The file is just written, but each
  // mail is followed by an empty line, so the last one is taken too.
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

  // The first reader is at its end, so a new one reads the file from the start; all five mails are
  // now found in the table.
  MboxReader again(mbox);
  EXPECT_EQ(run(again), (ImportCounts{0, 5, 0}));

  const fs::path md = folder_.path() / "Maildir";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(md / sub);
  // Odd numbers go to cur/ and even ones to new/. Mails 1 to 5 are those of the mbox, so only the
  // sixth is stored, which shows that the kind of source plays no part in the duplicate check.
  for (int n = 1; n <= 6; ++n) write_bytes(md / (n % 2 ? "cur" : "new") / std::to_string(n), mail(n));
  MaildirReader maildir(md);
  EXPECT_EQ(run(maildir), (ImportCounts{1, 5, 0}));
  EXPECT_EQ(stored_mails(data_).size(), 6u);
  // The file was not moved on to cur/, as a mail program would do with a mail it has seen.
  EXPECT_TRUE(fs::exists(md / "new" / "6"));
}

TEST_F(SourceImportTest, StopEndsTheRunAfterTheCurrentMessageAndTheNextRunCompletes) {
  std::string box;
  for (int n = 1; n <= 40; ++n)
    box += "From taro@example.jp Fri Mar  5 09:05:00 1999\n" + mail(n % 60, "body " + std::to_string(n)) + "\n";
  const fs::path mbox = folder_.path() / "box.mbox";
  write_bytes(mbox, box);
  testing::ScriptedUi ui;
  testing::RecordingView view;
  int progress_calls = 0;
  view.on_events = [&] {
    // Raises the flag from inside the run, at the tenth progress event, as a user would stop it
    // midway.
    if (++progress_calls == 10) stopFlag = 1;
  };
  MboxReader reader(mbox);
  const ImportCounts first = run(reader, ui, view);
  // The test does not fix how many mails are done by the tenth event, only that the run stopped
  // between the first and the last.
  EXPECT_GT(first.stored, 0);
  EXPECT_LT(first.stored, 40);
  EXPECT_EQ(static_cast<std::int32_t>(stored_mails(data_).size()), first.stored);
  MboxReader rest(mbox);
  // Nothing in the test has lowered the flag, so this run also shows that a stop left over from an
  // earlier run does not end the next one.
  const ImportCounts second = run(rest);
  EXPECT_EQ(second.stored + first.stored, 40);
  // The second run starts at the first mail again and passes over what is stored by the duplicate
  // check, not by a remembered position.
  EXPECT_EQ(second.duplicates, first.stored);
  EXPECT_EQ(stored_mails(data_).size(), 40u);
}

// A full disk would fail every following message: the run ends at once with the cause, asks
// nothing, and the data file holds exactly the messages counted as stored.
TEST_F(SourceImportTest, AFullDiskEndsTheRunAtOnce) {
  std::string box;
  for (int n = 1; n <= 60; ++n)
    box += "From taro@example.jp Fri Mar  5 09:05:00 1999\n" +
           mail(n % 60, std::string(20000, 'x') + std::to_string(n)) + "\n";
  const fs::path mbox = folder_.path() / "box.mbox";
  write_bytes(mbox, box);
  testing::ScriptedUi ui;
  testing::RecordingView view;
  MboxReader reader(mbox);
  // 40 pages of 4096 bytes are 163840 bytes, while the 60 bodies have over 20000 characters each,
  // 1.2 million together, so the limit is met partway through the file.
  const auto pages = fs::file_size(data_) / 4096 + 40;  // room for a few messages only
  const ImportCounts counts =
      run(reader, ui, view, [&](db::Database& db) { db.execute("PRAGMA max_page_count = " + std::to_string(pages)); });
  EXPECT_EQ(counts.ended_by_error, db::err::kDiskFull);
  EXPECT_LT(counts.stored, 60);
  EXPECT_TRUE(ui.questions.empty()) << "asked once per message";
  // The cause comes first, then the usual counts; an early end does not drop the summary.
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_NE(ui.messages[0].find(db::describe_error(db::err::kDiskFull)), std::u16string::npos) << u8(ui.messages[0]);
  EXPECT_EQ(ui.messages[1], counts_Message(counts));
  EXPECT_EQ(static_cast<std::int32_t>(stored_mails(data_).size()), counts.stored);
  EXPECT_EQ(read_bytes(mbox), box);
}

// A message over the limit is reported with the limit and counted under エラー; the mails before
// and after it are stored, an empty message is skipped and said so before the counts.
TEST_F(SourceImportTest, AMessageOverTheLimitIsReportedAndTheMailsAroundItAreStored) {
  const std::string envelope = "From taro@example.jp Fri Mar  5 09:05:00 1999\n";
  std::string box;
  for (int n = 1; n <= 3; ++n) box += envelope + mail(n) + "\n";
  box += envelope + mail(4, std::string(100000, 'x')) + "\n";
  box += envelope + "\n";
  box += envelope + mail(5);
  const fs::path mbox = folder_.path() / "box.mbox";
  // Mail 5 ends with a line end but no empty line, so the file has to look rested for it to be
  // taken.
  write_settled(mbox, box);
  MboxReader reader(mbox, 4096, 50000);
  testing::ScriptedUi ui;
  testing::RecordingView view;
  // Mails 1, 2, 3 and 5 are stored and the fourth is the error; the empty one appears in none of
  // the counts.
  EXPECT_EQ(run(reader, ui, view), (ImportCounts{4, 0, 1}));
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_NE(u8(ui.questions[0]).find("メールの大きさが上限の 50000 バイト を超えているため読み込みません。"),
            std::string::npos)
      << u8(ui.questions[0]);
  // The number is the mail's place in the file, counted from 1, so that the user can find it.
  EXPECT_NE(u8(ui.questions[0]).find("box.mbox #4"), std::string::npos) << u8(ui.questions[0]);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(u8(ui.messages[0]), "空のメール 1 通を読み飛ばしました。");
  EXPECT_EQ(u8(ui.messages[1]), "登録 : 4　重複 : 0　エラー : 1");
  EXPECT_EQ(stored_mails(data_).size(), 4u);
}

TEST_F(SourceImportTest, BrokenMessagesAreStoredWithWhatCanBeRead) {
  // Each one breaks another part of the format. The fourth needs its length of 25 given, because a
  // string made from the bare literal would end at the NUL inside it.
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
  // The last text has no line end of its own and gets just one from the loop, so it counts as
  // whole only in a rested file.
  write_settled(mbox, box);
  MboxReader reader(mbox);
  EXPECT_EQ(run(reader), (ImportCounts{5, 0, 0}));
  const auto mails = stored_mails(data_);
  ASSERT_EQ(mails.size(), 5u);
  EXPECT_EQ(u8(mails[1].subject), "unknown charset");
  EXPECT_EQ(u8(mails[1].body), "abc");
  // The NUL is left out and the text behind it is kept, not cut off there.
  EXPECT_EQ(u8(mails[3].body), "nulinside");
}

}  // namespace
}  // namespace kel
