// Kept originals follow their records: move and copy carry them, every delete removes them,
// compaction and repair keep them (and drop orphans).

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "db/compaction.h"
#include "db/exclusive_hold.h"
#include "import/record_transfer.h"
#include "originals_fixture.h"
#include "records/record_editing.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

using testing::mime_mail;
using testing::OriginalsTest;
using testing::write_bytes;

// Fixture whose tests start from a data file holding three imported mails, IDs 1 to 3, and from
// before_, a snapshot of their originals taken by ID. Each test changes the records in one way,
// reads the originals again and compares them with the snapshot.
class OriginalsFollowTest : public OriginalsTest {
 protected:
  // Three imported mails with their originals.
  void SetUp() override {
    OriginalsTest::SetUp();
    // Subject, body and date differ in each mail, so an original attached to the wrong record
    // shows up as a mismatch. The day is built as "0" plus one digit, which gives a valid date
    // only while i stays below 10.
    for (int i = 1; i <= 3; ++i)
      write_bytes(transfer_ / (std::to_string(i) + ".eml"),
                  mime_mail("mail " + std::to_string(i), "body " + std::to_string(i) + "\n",
                            "Fri, 0" + std::to_string(i) + " Mar 1999 09:05:07 +0900"));
    // A fatal failure here or below keeps the test body from running, so the tests can use
    // before_.at(1) to before_.at(3) without checking.
    ASSERT_EQ(import_folder().stored, 3);
    before_ = originals_of(data_);
    ASSERT_EQ(before_.size(), 3u);
  }

  // Collects the bookmarks in view order by moving the view's own cursor, which stands past the
  // last record afterwards. An empty view gives an empty vector.
  static std::vector<db::Bookmark> all_rows(db::RecordSet& view) {
    std::vector<db::Bookmark> rows;
    for (view.move_first(); !view.eof(); view.move_next()) rows.push_back(view.bookmark());
    return rows;
  }

  std::map<std::int64_t, std::string> before_;
};

TEST_F(OriginalsFollowTest, MoveCarriesTheOriginalToTheTarget) {
  const fs::path target = testing::make_data_file(folder_.path(), "Target.mdb");
  testing::run_sql(target, "DROP TABLE kel_original;");  // an older target: the table comes with the first one
  {
    db::Database source_db = db::Database::open(data_);
    db::RecordSet view = source_db.open_record_set(u"ログ");
    testing::ScriptedUi ui;
    std::vector<db::Bookmark> rows = all_rows(view);
    rows.pop_back();  // the third mail stays
    const auto counts = move_Records(ui, source_db, view, rows, target.u16string());
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->moved, 2);
    // View first, then database: the checks below read the same file again by its path.
    view.close();
    source_db.close();
  }
  const auto left = originals_of(data_);
  ASSERT_EQ(left.size(), 1u);  // the moved ones left the source with their records
  EXPECT_EQ(left.begin()->second, before_.at(3));
  const auto moved = originals_of(target);
  ASSERT_EQ(moved.size(), 2u);
  db::Database target_db = db::Database::open(target);
  // The original is looked up by the ID the record has in the target and matched to the source by
  // subject, so the check holds whatever IDs the move gave. Only mails 1 and 2 were moved, so a
  // subject other than "mail 1" stands for mail 2.
  for (const auto& [id, subject] : subjects(target_db)) {
    ASSERT_TRUE(moved.count(id));
    EXPECT_EQ(moved.at(id), subject == u"mail 1" ? before_.at(1) : before_.at(2));
  }
}

TEST_F(OriginalsFollowTest, CopyGivesTheNewRecordTheSameOriginal) {
  db::Database db = db::Database::open(data_);
  db::RecordSet view = db.open_record_set(u"ログ");
  std::vector<db::Bookmark> rows = all_rows(view);
  EXPECT_EQ(records::copy_Rows(db, view, {rows[0], rows[2]}), 2);
  view.close();
  db.close();
  const auto after = originals_of(data_);
  ASSERT_EQ(after.size(), 5u);
  // The copies take the next free IDs in the order of the list passed in: rows[0] (ID 1) becomes 4
  // and rows[2] (ID 3) becomes 5.
  EXPECT_EQ(after.at(4), before_.at(1));
  EXPECT_EQ(after.at(5), before_.at(3));
}

TEST_F(OriginalsFollowTest, EveryDeleteRemovesTheOriginal) {
  db::Database db = db::Database::open(data_);
  // No answers are scripted, and the deletions below still go through: an unscripted question
  // counts as agreed.
  testing::ScriptedUi ui;
  {
    db::RecordSet view = db.open_record_set(u"ログ");
    view.move_first();
    ASSERT_TRUE(records::delete_CurrentRecord(ui, view));  // record 1
    view.close();
  }
  EXPECT_EQ(count_sql(data_, "SELECT count(*) FROM kel_original WHERE ID = 1"), 0);
  {
    db::RecordSet view = db.open_record_set(u"ログ");
    // A newly opened view starts at the lowest record left, which is ID 2 now that record 1 is
    // gone.
    view.move_first();
    ASSERT_EQ(records::delete_SelectedRecords(ui, db, view, {view.bookmark()}), 1);  // record 2
    view.close();
  }
  EXPECT_EQ(count_sql(data_, "SELECT count(*) FROM kel_original"), 1);
  {
    db::RecordSet base = db.open_record_set(u"ログ");
    auto plan = records::plan_DeleteAll(ui, base);
    ASSERT_TRUE(plan);
    EXPECT_EQ(records::run_DeleteAll(db, *plan, nullptr), 1);
    // The plan holds a record set of its own, so it is closed along with base before the database.
    plan->work.close();
    base.close();
  }
  db.close();
  EXPECT_EQ(count_sql(data_, "SELECT count(*) FROM kel_original"), 0);
}

TEST_F(OriginalsFollowTest, CompactionKeepsOriginalsAndDropsOrphans) {
  // No mail has ID 99, which makes this row an orphan; 6 is the length of 'orphan'. Comparing
  // whole maps with before_ then proves both halves at once: the three originals are kept and 99
  // is gone.
  testing::run_sql(data_, "INSERT INTO kel_original VALUES (99, 'none', 6, 'orphan');");
  const fs::path compacted = folder_.path() / "Compacted.mdb";
  db::compact_database(data_, compacted);
  EXPECT_EQ(originals_of(compacted), before_);

  const fs::path repaired = folder_.path() / "Repaired.mdb";
  {
    db::ExclusiveHold hold(compacted);
    const db::RepairOutcome outcome =
        db::repair_database(hold, testing::make_data_file(folder_.path(), "Template.org"), repaired);
    EXPECT_FALSE(outcome.damaged);
  }
  EXPECT_EQ(originals_of(repaired), before_);
}

// Overwrites bytes inside a leaf page of the mails, so that the repair must salvage row by row.
void damage_log_leaf(const fs::path& path) {
  sqlite3* db = nullptr;
  // This connection only looks up page numbers and is closed before the file is written to as
  // plain bytes. If the query can't be prepared, s stays null, no page is collected and the size
  // check below fails.
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = 'kel_mail' AND pagetype = 'leaf' ORDER BY pageno", -1,
                     &s, nullptr);
  std::vector<std::int64_t> pages;
  while (sqlite3_step(s) == SQLITE_ROW) pages.push_back(sqlite3_column_int64(s, 0));
  sqlite3_finalize(s);
  sqlite3_close(db);
  ASSERT_GT(pages.size(), 4u);
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  // Page numbers start at 1, so page p begins at (p - 1) * 4096. For page 12 the write starts at
  // 45056 + 1000 = 46056 and covers bytes 1000 to 2499 of that page, leaving its header and the
  // neighbouring pages untouched.
  f.seekp((pages[pages.size() / 2] - 1) * 4096 + 1000);
  const std::string garbage(1500, '\x5a');
  f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

TEST_F(OriginalsFollowTest, RepairOfADamagedFileKeepsTheOriginalsOfItsSavedRecords) {
  // Enough records for a tree of many pages, each with an original of its own.
  testing::run_sql(
      data_,
      "WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
      "INSERT INTO ログ (ID, 差出人, 日時, 件名, 内容, Flg) SELECT i, 'a@example.jp', '2001-02-03 04:05:06', "
      "'s' || i, printf('%.600c', 'x'), 0 FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
      "INSERT INTO kel_original SELECT i, 'none', length('original ' || i), 'original ' || i FROM n;");
  damage_log_leaf(data_);
  const fs::path repaired = folder_.path() / "Repaired.mdb";
  {
    db::ExclusiveHold hold(data_);
    const db::RepairOutcome outcome =
        db::repair_database(hold, testing::make_data_file(folder_.path(), "Template.org"), repaired);
    ASSERT_TRUE(outcome.damaged);
    // IDs 4 to 2000 join the three imported mails, 2000 records in all, so a smaller number means
    // that the damage really cost some rows.
    EXPECT_LT(outcome.records_saved, 2000);
  }
  const auto kept = originals_of(repaired);
  db::Database db = db::Database::open(repaired);
  const auto records = subjects(db);
  EXPECT_EQ(kept.size(), records.size());  // no orphans of the lost records
  // Equal sizes plus a hit for every record make the match one to one. The expected text follows
  // from the ID: record 57 must still have "original 57".
  for (const auto& [id, subject] : records) {
    ASSERT_TRUE(kept.count(id)) << id;
    EXPECT_EQ(kept.at(id), id <= 3 ? before_.at(id) : "original " + std::to_string(id));
  }
}

}  // namespace
}  // namespace kel
