// A legacy desktop-database file asked to be opened: the question, the conversion into a new data
// file beside it and its opening in the legacy file's place; No, STOP and failures change nothing.

#include "app/recent_files.h"
#include "data_files_fixture.h"
#include "db/messages.h"
#include "legacy/migration.h"

namespace kel::datafiles::test {
namespace {

class LegacyOpenTest : public DataFilesTest {
 protected:
  void SetUp() override {
    DataFilesTest::SetUp();
    fs::copy_file(KEL_LEGACY_FIXTURE, data_fs("old.mdb"));
    legacy_bytes_ = read_bytes(data_fs("old.mdb"));
    files_->conversion_hooks.progress = [this](std::int32_t sw, std::int32_t) { calls_.push_back(sw); };
    files_->on_converted = [this](const std::u16string& path) { converted_.push_back(path); };
  }
  void TearDown() override { EXPECT_EQ(read_bytes(data_fs("old.mdb")), legacy_bytes_) << "the legacy file changed"; }

  std::vector<std::string> data_folder_files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "data")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string legacy_bytes_;
  std::vector<std::int32_t> calls_;
  std::vector<std::u16string> converted_;
};

TEST_F(LegacyOpenTest, YesConvertsBesideItAndOpensTheNewFile) {
  ui_.answers = {Answer::Yes};
  ASSERT_TRUE(files_->dbopen(data_path("old.mdb")));
  ASSERT_EQ(ui_.questions.size(), 1u);
  EXPECT_EQ(ui_.questions[0], legacy::convert_question(data_path("old.mdb"), data_path("old_new.mdb")));
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(files_->bound_path(), data_path("old_new.mdb"));
  EXPECT_EQ(files_->caption(), u"KelKel [ old_new ] ");
  EXPECT_EQ(files_->baseSet().record_count(), 3);
  EXPECT_EQ(settings_.recentFiles[0], data_path("old_new.mdb"));
  EXPECT_EQ(converted_, std::vector<std::u16string>{data_path("old_new.mdb")});
  ASSERT_FALSE(calls_.empty());
  EXPECT_EQ(calls_.front(), -3);
  EXPECT_EQ(calls_.back(), -2);

  // Asked again, the legacy file is converted to the next free name; nothing is replaced.
  files_->close_DataFile();
  ui_.answers = {Answer::Yes};
  ASSERT_TRUE(files_->dbopen(data_path("old.mdb")));
  EXPECT_EQ(files_->bound_path(), data_path("old_new2.mdb"));
  files_->close_DataFile();
  EXPECT_EQ(data_folder_files(), (std::vector<std::string>{"old.mdb", "old_new.mdb", "old_new2.mdb"}));
}

TEST_F(LegacyOpenTest, NoOrStopChangesNothingAndSaysNothingMore) {
  ui_.answers = {Answer::No};
  EXPECT_FALSE(files_->dbopen(data_path("old.mdb")));
  // The question said it is an old data file: no message then calls it no data file.
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(files_->caption(), u"KelKel [ old ] ");
  EXPECT_TRUE(calls_.empty());
  EXPECT_FALSE(files_->is_open());
  EXPECT_EQ(settings_.recentFiles.currentRecent, -1);

  ui_.messages.clear();
  ui_.answers = {Answer::Yes};
  files_->conversion_hooks.stop_requested = [] { return true; };  // STOP at the first row
  EXPECT_NE(files_->open_DataFile(data_path("old.mdb")), 0);
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(calls_.back(), -2);  // the panel is closed again
  EXPECT_TRUE(converted_.empty());
  EXPECT_EQ(data_folder_files(), std::vector<std::string>{"old.mdb"});
}

TEST_F(LegacyOpenTest, WithoutAnAnswerNothingIsConverted) {
  EXPECT_NE(files_->open_DataFile(data_path("old.mdb")), 0);  // the question's default is No
  EXPECT_EQ(ui_.questions.size(), 1u);
  EXPECT_EQ(data_folder_files(), std::vector<std::string>{"old.mdb"});
}

TEST_F(LegacyOpenTest, DamagedOrForeignLegacyFilesAreNotDataFiles) {
  // Cut short: not readable, so no question.
  write_bytes(data_fs("cut.mdb"), legacy_bytes_.substr(0, 4096));
  EXPECT_NE(files_->open_DataFile(data_path("cut.mdb")), 0);
  EXPECT_TRUE(ui_.questions.empty());
  EXPECT_EQ(ui_.messages, std::vector<std::u16string>{db::not_a_data_file_message(data_path("cut.mdb"))});

  // Pages of noise: readable enough to ask, then the conversion fails with its reason and the
  // file is still not a data file. Every damaged copy leaves the folder as it was.
  int failed_after_question = 0;
  for (std::size_t page = 4; page * 4096 < legacy_bytes_.size(); ++page) {
    std::string copy = legacy_bytes_;
    for (std::size_t i = 16; i < 4096; ++i) copy[page * 4096 + i] = static_cast<char>(i * 7919 % 251);
    write_bytes(data_fs("noise.mdb"), copy);
    ui_.messages.clear();
    ui_.questions.clear();
    ui_.answers = {Answer::Yes};
    if (files_->open_DataFile(data_path("noise.mdb")) == 0) {
      files_->close_DataFile();
      fs::remove(data_fs("noise_new.mdb"));
      continue;
    }
    EXPECT_EQ(ui_.messages.back(), db::not_a_data_file_message(data_path("noise.mdb")));
    if (!ui_.questions.empty()) {
      ++failed_after_question;
      ASSERT_EQ(ui_.messages.size(), 2u);
      EXPECT_EQ(ui_.messages[0].rfind(u"データファイルを変換できませんでした。", 0), 0u);
    }
    EXPECT_EQ(data_folder_files(), (std::vector<std::string>{"cut.mdb", "noise.mdb", "old.mdb"}));
  }
  EXPECT_GE(failed_after_question, 1);
}

}  // namespace
}  // namespace kel::datafiles::test
