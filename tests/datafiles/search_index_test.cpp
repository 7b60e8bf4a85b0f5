// The search's word index after the runs that make a new data file: compaction and repair build it
// in the rebuilt file before the swap (each step under its label on the panel), STOP during that
// step keeps the rebuilt file with whole blocks of the index, and the legacy conversion leaves one.
// Every search afterwards equals the plain scan.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "data_files_fixture.h"
#include "search/conditions.h"
#include "search/index_build.h"
#include "search/index_search.h"
#include "search/marking.h"
#include "search/word_index.h"

namespace kel::datafiles::test {
namespace {

// Records the panel's totals, values and labels, and can press STOP once a label was shown.
class StepView : public ProgressView {
 public:
  std::vector<std::int32_t> shown;
  std::vector<std::u16string> labels;      // every label set, in order ("" when one was cleared)
  std::vector<std::int32_t> index_values;  // bar values while the index's label stood
  int hidden = 0;
  std::u16string stop_under;  // presses STOP at the first events while this label stands

  void show_panel(std::int32_t total) override { shown.push_back(total); }
  void set_bar_value(std::int32_t value) override {
    if (!labels.empty() && labels.back() == search::kIndexBuildLabel && value > 0) index_values.push_back(value);
  }
  void set_time_text(const std::u16string&) override {}
  void set_label(const std::u16string& text) override { labels.push_back(text); }
  void hide_panel() override { ++hidden; }
  void process_events() override {
    if (!stop_under.empty() && !labels.empty() && labels.back() == stop_under && !index_values.empty()) {
      stopFlag.store(1);
      stop_under.clear();
    }
  }
};

class SearchIndexTest : public DataFilesTest {
 protected:
  void SetUp() override {
    DataFilesTest::SetUp();
    saved_ = search::index_Policy();
    // The index for any file, in blocks of 7 records.
    search::index_Policy() = {0, 5, 7, 1000};
    files_->progress_bar = &bar_;
  }
  void TearDown() override { search::index_Policy() = saved_; }

  // Searches the open file with the index (box `box`) and checks the marks against reading every
  // record; `hits` when it is known.
  void expect_exact(const std::u16string& term, std::int64_t hits, int box = 1) {
    search::BoxTexts boxes;
    boxes[static_cast<std::size_t>(box)] = term;
    const search::Conditions conditions = search::collect_Conditions(boxes, search::Mode::And);
    ASSERT_FALSE(conditions.empty());
    NullProgressView quiet;
    ProgressBar bar(quiet);
    const search::MarkCounts indexed = search::Kensaku(bar, files_->dataDb(), conditions, conditions.size(), -1, 0);
    const search::MarkCounts scanned =
        search::scan_Marks(bar, files_->dataDb(), conditions, conditions.size(), -1, 0, true);
    EXPECT_EQ(indexed.hits, scanned.hits);
    EXPECT_EQ(scanned.written, 0) << "the index gave other marks than the plain scan";
    if (hits >= 0) {
      EXPECT_EQ(indexed.hits, hits);
    }
  }

  search::IndexState index_state() { return search::read_IndexState(*files_->dataDb().connection()); }

  search::IndexPolicy saved_;
  StepView view_;
  ProgressBar bar_{view_};
};

TEST_F(SearchIndexTest, CompactionAndRepairLeaveACurrentIndex) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    make_data_file("Kel.mdb", 40);
    ASSERT_TRUE(files_->dbopen(data_path("Kel.mdb")));
    EXPECT_FALSE(index_state().present);
    view_ = StepView{};
    const CompactionResult r = files_->compact_DataFile(mode);
    ASSERT_TRUE(r.succeeded);
    EXPECT_FALSE(r.index_stopped);

    // The swapped-in file has the index of every record, nothing left to read or build.
    const search::IndexState state = index_state();
    EXPECT_TRUE(state.present);
    EXPECT_EQ(state.indexed_to, 40);
    EXPECT_EQ(state.dirty, 0);
    EXPECT_EQ(state.generations, 6);  // 40 records in blocks of 7

    // Each step under its label; the index's step moves block by block; the panel ends hidden.
    const std::u16string engine = u"データを圧縮しています";  // a sound file is compacted in both modes
    ASSERT_GE(view_.labels.size(), 3u);
    EXPECT_EQ(view_.labels[0], u"データを検査しています");
    EXPECT_NE(std::find(view_.labels.begin(), view_.labels.end(), engine), view_.labels.end());
    EXPECT_EQ(view_.labels[view_.labels.size() - 2], search::kIndexBuildLabel);
    EXPECT_EQ(view_.labels.back(), u"");
    EXPECT_EQ(view_.index_values, (std::vector<std::int32_t>{7, 14, 21, 28, 35, 40}));
    EXPECT_EQ(view_.shown.back(), 40);
    EXPECT_EQ(view_.hidden, 1);

    // The first search finds the index current and answers exactly.
    search::BoxTexts boxes;
    boxes[1] = u"1";
    const search::Conditions conditions = search::collect_Conditions(boxes, search::Mode::And);
    EXPECT_EQ(search::index_WorkBeforeSearch(files_->dataDb(), conditions, conditions.size(), -1, 0),
              search::IndexWork::None);
    expect_exact(u"1", 13);  // 1, 10..19, 21, 31
    expect_exact(u"3", 13);  // 3, 13, 23, 30..39
    files_->close_DataFile();
    fs::remove(data_fs("Kel.mdb"));
    fs::remove(data_fs("Kel.BAK"));
  }
}

// The backup is the data file as the browser closed it, byte for byte, also when it holds a word
// index (which the rebuilt file drops and builds anew) and kept originals of deleted records.
TEST_F(SearchIndexTest, TheBackupIsTheClosedDataFileByteForByte) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    make_data_file("Kel.mdb", 40);
    ASSERT_TRUE(files_->dbopen(data_path("Kel.mdb")));
    ASSERT_TRUE(files_->compact_DataFile(0).succeeded);  // now with a word index
    ASSERT_TRUE(index_state().present);
    std::string closed;
    files_->on_unbound = [&] {
      if (closed.empty()) closed = read_bytes(data_fs("Kel.mdb"));
    };
    const CompactionResult r = files_->compact_DataFile(mode);
    files_->on_unbound = nullptr;
    ASSERT_TRUE(r.succeeded);
    ASSERT_FALSE(closed.empty());
    EXPECT_TRUE(read_bytes(data_fs("Kel.BAK")) == closed) << "the backup differs from the closed data file";
    EXPECT_TRUE(index_state().present);
    EXPECT_EQ(index_state().indexed_to, 40);
    files_->close_DataFile();
    fs::remove(data_fs("Kel.mdb"));
    fs::remove(data_fs("Kel.BAK"));
  }
}

// A damaged file's salvaged rows are indexed too.
TEST_F(SearchIndexTest, RepairOfADamagedFileIndexesTheSalvagedRows) {
  make_data_file("Kel.mdb", 200);
  std::int64_t leaf = 0;
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(data_fs("Kel.mdb").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, "SELECT pageno FROM dbstat WHERE name = 'kel_mail' AND pagetype = 'leaf' ORDER BY pageno",
                       -1, &s, nullptr);
    std::vector<std::int64_t> pages;
    while (sqlite3_step(s) == SQLITE_ROW) pages.push_back(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(raw);
    ASSERT_GT(pages.size(), 4u);
    leaf = pages[pages.size() / 2];
  }
  {
    std::fstream f(data_fs("Kel.mdb"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp((leaf - 1) * 4096);
    const std::string garbage(4096, '\x5A');
    f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  }
  ASSERT_TRUE(files_->dbopen(data_path("Kel.mdb")));
  const CompactionResult r = files_->compact_DataFile(1);
  ASSERT_TRUE(r.succeeded);
  ASSERT_TRUE(r.was_damaged);
  EXPECT_NE(std::find(view_.labels.begin(), view_.labels.end(), u"データを修復しています"), view_.labels.end());
  const search::IndexState state = index_state();
  EXPECT_TRUE(state.present);
  EXPECT_EQ(state.indexed_to, 200);  // the highest salvaged ID
  expect_exact(u"1", -1);
  expect_exact(u"件名", r.records_saved);
}

// Records changed with nothing but SQLite while the program was away are taken in by the index
// that compaction builds.
TEST_F(SearchIndexTest, CompactionIndexesTheRecordsAsTheyAre) {
  make_data_file("Kel.mdb", 30);
  ASSERT_TRUE(files_->dbopen(data_path("Kel.mdb")));
  ASSERT_TRUE(files_->compact_DataFile(0).succeeded);
  files_->close_DataFile();
  {
    // Through the view as the sqlite3 tool writes it; the notes of the change are then wiped, so
    // only a new reading of the records can take it in.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(data_fs("Kel.mdb").c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "UPDATE ログ SET 件名 = '会議の予定' WHERE ID IN (2, 9, 30);"
                           "DELETE FROM kel_search_dirty; DELETE FROM kel_outside_changes;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
  }
  ASSERT_TRUE(files_->dbopen(data_path("Kel.mdb")));
  ASSERT_TRUE(files_->compact_DataFile(0).succeeded);
  EXPECT_EQ(index_state().indexed_to, 30);
  expect_exact(u"会議", 3);
}

TEST_F(SearchIndexTest, StopDuringTheIndexStepKeepsTheRebuiltFileWithWholeBlocks) {
  make_data_file("Kel.mdb", 40);
  ASSERT_TRUE(files_->dbopen(data_path("Kel.mdb")));
  view_.stop_under = std::u16string(search::kIndexBuildLabel);  // STOP after the first block
  const CompactionResult r = files_->compact_DataFile(0);
  ASSERT_TRUE(r.succeeded);
  EXPECT_TRUE(r.index_stopped);
  EXPECT_EQ(stopFlag.load(), 0);
  EXPECT_TRUE(fs::exists(data_fs("Kel.BAK")));  // the rebuilt file was swapped in
  EXPECT_EQ(view_.index_values, std::vector<std::int32_t>{7});
  EXPECT_EQ(view_.hidden, 1);

  const search::IndexState state = index_state();
  EXPECT_TRUE(state.present);
  EXPECT_EQ(state.indexed_to, 7);  // one whole block, nothing of the next
  EXPECT_EQ(state.generations, 1);
  // The search reads the records beyond the index (or completes it first) and stays exact.
  expect_exact(u"2", 13);
  expect_exact(u"9", 4);
  EXPECT_EQ(index_state().indexed_to, 40);
}

TEST_F(SearchIndexTest, LegacyConversionLeavesAnIndex) {
  fs::copy_file(KEL_LEGACY_FIXTURE, data_fs("old.mdb"));
  ui_.answers = {Answer::Yes};
  ASSERT_TRUE(files_->dbopen(data_path("old.mdb")));
  ASSERT_EQ(files_->bound_path(), data_path("old_new.mdb"));
  const search::IndexState state = index_state();
  EXPECT_TRUE(state.present);
  RecordSet last = files_->dataDb().open_record_set(u"ログ");
  last.move_last();
  EXPECT_EQ(state.indexed_to, last.value(u"ID").integer());  // every record, up to the highest ID
  EXPECT_NE(std::find(view_.labels.begin(), view_.labels.end(), search::kIndexBuildLabel), view_.labels.end());
  // A term of a stored sender: the search with the index equals the plain scan.
  RecordSet log = files_->dataDb().open_record_set(u"ログ");
  log.move_first();
  const std::u16string sender = log.value(u"差出人").to_text();
  ASSERT_GE(sender.size(), 2u);
  expect_exact(sender.substr(0, 2), -1, 2);
}

// Below the size the search uses the index for, the rebuilt file gets none (the search reads
// every record of such a file).
TEST_F(SearchIndexTest, SmallFilesGetNoIndex) {
  search::index_Policy().min_records = 50;
  make_data_file("Kel.mdb", 40);
  ASSERT_TRUE(files_->dbopen(data_path("Kel.mdb")));
  ASSERT_TRUE(files_->compact_DataFile(0).succeeded);
  EXPECT_FALSE(index_state().present);
  EXPECT_EQ(std::find(view_.labels.begin(), view_.labels.end(), search::kIndexBuildLabel), view_.labels.end());
}

}  // namespace
}  // namespace kel::datafiles::test
