// Runs that cannot go on: a full disk ends the run at once with the cause, the counts and a data
// file whole on its own; another program's lock is waited for, and when it stays, the run ends
// the same way with nothing lost.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "db/database.h"
#include "db/db_error.h"
#include "import/import_driver.h"
#include "import_test_support.h"

namespace kel {
namespace {

namespace fs = std::filesystem;
using testing::u8;

std::string mail(int n, std::size_t body_bytes) {
  return "From: a@example.jp\r\nTo: b@example.jp\r\nSubject: mail " + std::to_string(n) +
         "\r\nDate: Fri, 05 Mar 1999 09:05:07 +0900\r\n\r\n" + std::string(body_bytes, 'x') + "\r\n";
}

class RunEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stopFlag = 0;
    transfer_ = folder_.path() / "transfer";
    fs::create_directory(transfer_);
    data_ = testing::make_data_file(folder_.path());
  }
  void TearDown() override { stopFlag = 0; }

  void write_mails(int count, std::size_t body_bytes) {
    for (int i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "m%03d.eml", i);
      testing::write_bytes(transfer_ / name, mail(i, body_bytes));
    }
  }

  // The run; `before` prepares the connection, `after` sees the data file before it is closed.
  ImportCounts run(testing::ScriptedUi& ui, testing::RecordingView& view, ImportOptions options,
                   const std::function<void(db::Database&)>& before = {}, const std::function<void()>& after = {}) {
    db::Database db = db::Database::open(data_);
    if (before) before(db);
    db::RecordSet formats = db.open_record_set(u"format");
    db::RecordSet names = db.open_record_set(u"名称");
    ProgressBar bar(view);
    const ImportCounts counts = import_Logs(bar, ui, db, formats, names, transfer_, options);
    if (after) after();
    formats.close();
    names.close();
    db.close();
    return counts;
  }

  testing::TempFolder folder_;
  fs::path transfer_;
  fs::path data_;
};

TEST_F(RunEndTest, AFullDiskEndsTheRunAtOnceWithTheCauseAndAWholeDataFile) {
  write_mails(60, 20000);
  testing::ScriptedUi ui;
  testing::RecordingView view;
  ImportOptions options;
  options.batch_files = 4;
  const fs::path alone = folder_.path() / "alone.mdb";
  // The data file may grow by about 40 pages of 4 KB: room for a few mails only.
  const auto pages = fs::file_size(data_) / 4096 + 40;
  const ImportCounts counts = run(
      ui, view, options, [&](db::Database& db) { db.execute("PRAGMA max_page_count = " + std::to_string(pages)); },
      [&] { fs::copy_file(data_, alone); });  // the .mdb without its side files, as the run leaves it
  EXPECT_EQ(counts.ended_by_error, db::err::kDiskFull);
  EXPECT_GT(counts.stored, 0);
  EXPECT_LT(counts.stored, 60);
  EXPECT_TRUE(ui.questions.empty()) << "asked once per mail";
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].rfind(u"エラーのため取り込みを中止しました。\r", 0), 0u) << u8(ui.messages[0]);
  EXPECT_NE(ui.messages[0].find(db::describe_error(db::err::kDiskFull)), std::u16string::npos);
  EXPECT_EQ(ui.messages[0].find(u"-wal"), std::u16string::npos);  // the checkpoint was made
  EXPECT_EQ(ui.messages[1], counts_Message(counts));
  // Nothing lost: the stored mails' files are gone, every other file stays, and the data file on
  // its own holds every stored mail.
  EXPECT_EQ(static_cast<std::int64_t>(testing::file_names(transfer_).size()), 60 - counts.stored);
  EXPECT_EQ(static_cast<std::int64_t>(testing::stored_mails(alone).size()), counts.stored);
  EXPECT_EQ(static_cast<std::int64_t>(testing::stored_mails(data_).size()), counts.stored);
}

// Another program holds the data file's write lock (an exclusive transaction of its own).
class LockHolder {
 public:
  explicit LockHolder(const fs::path& file) {
    sqlite3_open(file.c_str(), &db_);
    sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  }
  ~LockHolder() { release(); }
  void release() {
    if (!db_) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST_F(RunEndTest, ALockIsWaitedForWithTheProgressSayingSo) {
  write_mails(5, 100);
  testing::ScriptedUi ui;
  testing::RecordingView view;
  std::unique_ptr<LockHolder> holder;
  std::thread releaser;
  const ImportCounts counts = run(ui, view, {}, [&](db::Database&) {
    holder = std::make_unique<LockHolder>(data_);
    releaser = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::seconds(4));
      holder->release();
    });
  });
  releaser.join();
  EXPECT_EQ(counts, (ImportCounts{5, 0, 0}));
  EXPECT_TRUE(ui.questions.empty());
  const auto texts = view.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), std::u16string(kLockWaitText)), texts.end());
  EXPECT_TRUE(testing::file_names(transfer_).empty());
}

TEST_F(RunEndTest, ALockThatStaysEndsTheRunLikeStopWithNothingLost) {
  write_mails(5, 100);
  testing::ScriptedUi ui;
  testing::RecordingView view;
  ImportOptions options;
  options.lock_wait = std::chrono::milliseconds(0);
  std::unique_ptr<LockHolder> holder;
  const ImportCounts counts =
      run(ui, view, options, [&](db::Database&) { holder = std::make_unique<LockHolder>(data_); });
  holder.reset();
  EXPECT_EQ(counts.ended_by_error, db::err::kCannotOpen);
  EXPECT_EQ(counts.stored, 0);
  EXPECT_TRUE(ui.questions.empty());
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1], counts_Message(counts));
  EXPECT_EQ(testing::file_names(transfer_).size(), 5u);
  EXPECT_TRUE(testing::stored_mails(data_).empty());
}

}  // namespace
}  // namespace kel
