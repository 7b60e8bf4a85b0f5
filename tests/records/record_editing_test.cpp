// The record commands over a data file: new, delete, delete selected, delete all (with and
// without a filter), copy and paste, copying rows.

#include "records/record_editing.h"

#include <algorithm>

#include "jcode/utf8.h"
#include "records_fixture.h"

namespace kel::records {
namespace {

using testing::column;
using testing::OpenFile;
using testing::ScriptedUi;

// Each test starts with three mails, with the subjects 会議, 見積 and 年末 in that order and IDs 1 to 3.
// The expected positions and IDs below rest on this.
class RecordEditing : public ::testing::Test {
 protected:
  void SetUp() override {
    file = testing::make_data_file(folder.path(), "a.mdb");
    testing::add_test_mails(file, testing::three_mails());
  }
  testing::TempFolder folder;
  testing::fs::path file;
};

TEST_F(RecordEditing, NewRecordIsEmptyAndCurrent) {
  OpenFile open(file);
  new_Record(open.view);
  EXPECT_EQ(open.view.record_count(), 4);
  // Positions count from 0, so the fourth record is at 3 while its ID is 4.
  EXPECT_EQ(open.view.absolute_position(), 3);
  EXPECT_EQ(open.view.text(u"ID"), u"4");
  EXPECT_EQ(open.view.text(u"件名"), u"");
}

TEST_F(RecordEditing, DeletingTheCurrentRecord) {
  struct Case {
    int position;  // of the record deleted
    Answer answer;
    std::int64_t count_after;
    std::int64_t position_after;
  };
  const Case cases[] = {
      {0, Answer::Yes, 2, 0},  // the next record becomes current
      {2, Answer::Yes, 2, 1},  // the last: the new last one
      {1, Answer::No, 3, 1},   // declined: nothing changes
  };
  // The file is made anew for each case, because a confirmed deletion changes it.
  for (const Case& c : cases) {
    testing::make_data_file(folder.path(), "a.mdb");
    testing::add_test_mails(file, testing::three_mails());
    OpenFile open(file);
    open.view.set_absolute_position(c.position);
    ScriptedUi ui;
    ui.answers = {c.answer};
    EXPECT_EQ(delete_CurrentRecord(ui, open.view), c.answer == Answer::Yes);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], u"表示されているデータを削除してもよろしいですか？");
    EXPECT_EQ(open.view.record_count(), c.count_after);
    EXPECT_EQ(open.view.absolute_position(), c.position_after);
    open.database.close();
    // Counted again from the closed file, so the deletion is known to be stored and not just gone
    // from the view.
    EXPECT_EQ(testing::stored_mails(file).size(), static_cast<std::size_t>(c.count_after));
  }
}

TEST_F(RecordEditing, DeletingTheOnlyRecordLeavesAnEmptyViewAndAnEmptyViewAsksNothing) {
  OpenFile open(file);
  open.base.set_filter(u"[件名] = '年末'");
  // The view is opened again so that it holds only the record the filter lets through.
  open.view = open.base.open_record_set();
  ScriptedUi ui;
  // No answer is scripted here. ScriptedUi says Yes once its list is used up, which other tests in
  // this file rely on as well.
  EXPECT_TRUE(delete_CurrentRecord(ui, open.view));
  EXPECT_EQ(open.view.record_count(), 0);
  EXPECT_FALSE(open.view.has_current());
  EXPECT_FALSE(delete_CurrentRecord(ui, open.view));
  // Still one question: the second call returned false without asking, as there was no current
  // record.
  EXPECT_EQ(ui.questions.size(), 1u);
}

TEST_F(RecordEditing, DeletingSelectedRows) {
  OpenFile open(file);
  std::vector<db::Bookmark> rows;
  // Bookmarks are collected by moving through the view, so the rows are named independently of the
  // position current at the time of deletion.
  for (int p : {0, 2}) {
    open.view.set_absolute_position(p);
    rows.push_back(open.view.bookmark());
  }
  ScriptedUi ui;
  ui.answers = {Answer::No};
  // A refusal gives no value, which differs from a count of 0. Nothing was deleted, so the same
  // bookmarks serve for the second call.
  EXPECT_FALSE(delete_SelectedRecords(ui, open.database, open.view, rows).has_value());
  EXPECT_EQ(open.view.record_count(), 3);
  EXPECT_EQ(delete_SelectedRecords(ui, open.database, open.view, rows), 2);
  EXPECT_EQ(ui.questions.back(), u"選択されているデータを削除してもよろしいですか？");
  open.database.close();
  EXPECT_EQ(column(file, u"件名"), std::vector<std::u16string>{u"見積"});
}

// Deleting all takes two steps: plan_DeleteAll counts and asks, and run_DeleteAll deletes what the
// plan covers. The added mail makes two records match the filter among four in the file, so both
// the question and the result must say 2, and the two other records must remain.
TEST_F(RecordEditing, DeleteAllAsksWithTheExactCountAndDeletesOnlyTheView) {
  testing::add_test_mails(file, {{u"2001/01/01", u"見積", u"a", u"b", u"", u""}});
  OpenFile open(file);
  open.base.set_filter(u"[件名] = '見積'");
  ScriptedUi ui;
  ui.answers = {Answer::No};
  EXPECT_FALSE(plan_DeleteAll(ui, open.base).has_value());
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0], u"2 件のデータを削除してもよろしいですか？");
  auto plan = plan_DeleteAll(ui, open.base);
  ASSERT_TRUE(plan.has_value());
  testing::RecordingView view;
  ProgressBar progress(view);
  EXPECT_EQ(run_DeleteAll(open.database, *plan, &progress), 2);
  EXPECT_EQ(view.calls.front().kind, 'S');
  // The progress starts with S and must be closed with E, even though the records it counted are
  // gone.
  EXPECT_EQ(view.calls.back().kind, 'E');
  open.database.close();
  EXPECT_EQ(column(file, u"件名"), (std::vector<std::u16string>{u"会議", u"年末"}));
}

TEST_F(RecordEditing, DeleteAllOfAnEmptyViewAsksNothing) {
  OpenFile open(file);
  open.base.set_filter(u"[件名] = 'none'");
  ScriptedUi ui;
  EXPECT_FALSE(plan_DeleteAll(ui, open.base).has_value());
  EXPECT_TRUE(ui.questions.empty());
}

TEST_F(RecordEditing, DeleteAllOfManyRecordsInBatches) {
  {
    db::Database database = db::Database::open(file);
    database.execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) INSERT INTO \"kel_mail\" "
        "(\"件名\") SELECT 'x' || i FROM n");
    database.close();
  }
  OpenFile open(file);
  ScriptedUi ui;
  auto plan = plan_DeleteAll(ui, open.base);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->count, 5003);
  EXPECT_EQ(run_DeleteAll(open.database, *plan, nullptr), 5003);
  EXPECT_FALSE(open.database.in_transaction());
  open.database.close();
  EXPECT_TRUE(testing::stored_mails(file).empty());
}

TEST_F(RecordEditing, StopEndsDeleteAllAfterTheBatchBeingWritten) {
  // Ten records, batches of four; STOP is pressed while the progress lets events through after
  // the n-th deletion. What was deleted stays deleted (committed), the records not reached stay.
  struct Case {
    int stop_after;  // deletions before STOP is seen; 0: never
    std::int64_t deleted;
  };
  const Case cases[] = {
      {4, 4},   // right after the first batch was written
      {6, 6},   // in the second batch: the part written is committed with it
      {1, 1},   // at the first record
      {0, 10},  // no STOP: all of them
  };
  constexpr int kBatch = 4;
  for (const Case& c : cases) {
    testing::make_data_file(folder.path(), "a.mdb");
    {
      db::Database database = db::Database::open(file);
      database.execute(
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) INSERT INTO \"kel_mail\" "
          "(\"件名\") SELECT 'x' || i FROM n");
      database.close();
    }
    OpenFile open(file);
    ScriptedUi ui;
    auto plan = plan_DeleteAll(ui, open.base);
    ASSERT_TRUE(plan.has_value());
    ASSERT_EQ(plan->count, 10);
    stopFlag = 1;  // left over from an earlier run: this run clears it when it starts
    testing::RecordingView view;
    int events = 0;
    view.on_events = [&] {
      // The first call is the start's; the k-th deletion's report is call k + 1.
      if (c.stop_after > 0 && ++events == c.stop_after + 1) stopFlag = 1;
    };
    ProgressBar progress(view);
    EXPECT_EQ(run_DeleteAll(open.database, *plan, &progress, kBatch), c.deleted) << c.stop_after;
    EXPECT_FALSE(open.database.in_transaction());
    EXPECT_EQ(std::count_if(view.calls.begin(), view.calls.end(), [](const auto& call) { return call.kind == 'H'; }),
              1);  // the panel closed at the end
    open.database.close();
    stopFlag = 0;
    // From the last record back: the first ones of the view stay.
    const std::vector<std::u16string> subjects = column(file, u"件名");
    ASSERT_EQ(subjects.size(), static_cast<std::size_t>(10 - c.deleted)) << c.stop_after;
    if (!subjects.empty()) {
      EXPECT_EQ(subjects.front(), u"x1");
      EXPECT_EQ(subjects.back(), u"x" + utf8::to_utf16(std::to_string(subjects.size())));
    }
  }
}

TEST_F(RecordEditing, CopyWithoutACurrentRecordKeepsTheBuffer) {
  OpenFile open(file);
  CopyBuffer buffer;
  open.view.move_last();
  open.view.move_next();  // past the end: no current record
  ASSERT_FALSE(open.view.has_current());
  EXPECT_FALSE(copy_Record(open.view, buffer));
  EXPECT_FALSE(buffer.copied);  // nothing to paste yet
  open.view.set_absolute_position(0);
  EXPECT_TRUE(copy_Record(open.view, buffer));
  const CopyBuffer copied = buffer;
  open.view.move_first();
  open.view.move_previous();  // before the start
  ASSERT_FALSE(open.view.has_current());
  EXPECT_FALSE(copy_Record(open.view, buffer));
  EXPECT_EQ(buffer.pairs, copied.pairs);
  EXPECT_EQ(buffer.filled, copied.filled);
  paste_Record(open.view, buffer);
  open.database.close();
  EXPECT_EQ(column(file, u"件名"), (std::vector<std::u16string>{u"会議", u"見積", u"年末", u"会議"}));
}

// Pasting adds a record at the end with the next ID instead of the copied one. A Null field has to
// stay Null, not become an empty string, which is why is_null is checked and not just the text.
TEST_F(RecordEditing, PasteGivesANewIdAndLeavesEmptyFieldsEmpty) {
  OpenFile open(file);
  open.view.set_absolute_position(1);  // ＣＣ is empty
  CopyBuffer buffer;
  copy_Record(open.view, buffer);
  EXPECT_TRUE(buffer.copied);
  // Fields that are Null count as filled too, so the pairs line up with the fields of the view.
  EXPECT_EQ(buffer.filled, open.view.field_count());
  paste_Record(open.view, buffer);
  EXPECT_EQ(open.view.absolute_position(), 3);
  EXPECT_EQ(open.view.text(u"ID"), u"4");
  EXPECT_TRUE(open.view.value(u"ＣＣ").is_null());
  EXPECT_EQ(open.view.text(u"件名"), u"見積");
  EXPECT_EQ(open.view.text(u"日時"), u"2000/02/29 8:00:00");
  EXPECT_EQ(open.view.text(u"formatno"), u"3");
  // A later copy of a record with a Null field keeps the earlier name in that pair.
  open.view.set_absolute_position(0);
  copy_Record(open.view, buffer);
  // The index of the field in the view is also the index of its pair in the buffer.
  const int cc = open.view.field_index(u"ＣＣ");
  EXPECT_EQ(buffer.pairs[static_cast<std::size_t>(cc)].second, u"高橋");
  open.view.set_absolute_position(2);
  // The buffer still holds 高橋 from the first record. Copying a record with Null there must clear
  // the value, or a later paste would give it the ＣＣ of another mail.
  copy_Record(open.view, buffer);
  EXPECT_EQ(buffer.pairs[static_cast<std::size_t>(cc)].first, u"ＣＣ");
  EXPECT_EQ(buffer.pairs[static_cast<std::size_t>(cc)].second, u"");
}

// The buffer is declared outside the block because it has to outlive the first file. It must hold
// the values themselves, since the database they came from is closed by the time of the paste.
TEST_F(RecordEditing, PasteAfterSwitchingFilesUsesTheLastCopy) {
  CopyBuffer buffer;
  {
    OpenFile open(file);
    copy_Record(open.view, buffer);
    open.database.close();
  }
  const auto other = testing::make_data_file(folder.path(), "b.mdb");
  OpenFile open(other);
  paste_Record(open.view, buffer);
  open.database.close();
  EXPECT_EQ(column(other, u"件名"), std::vector<std::u16string>{u"会議"});
}

// The copies are added after the existing records in the order of the rows, so the record at i has
// its copy at 3 + i. The open view must count them without being opened again.
TEST_F(RecordEditing, CopyingRowsAddsEqualRecords) {
  OpenFile open(file);
  std::vector<db::Bookmark> rows;
  for (int p : {0, 1}) {
    open.view.set_absolute_position(p);
    rows.push_back(open.view.bookmark());
  }
  EXPECT_EQ(copy_Rows(open.database, open.view, rows), 2);
  EXPECT_EQ(open.view.record_count(), 5);
  open.database.close();
  const auto mails = testing::stored_mails(file);
  ASSERT_EQ(mails.size(), 5u);
  for (int i : {0, 1}) {
    // The fields are compared one by one and the ID is left out, as it belongs to the single
    // record.
    EXPECT_EQ(mails[3 + i].date, mails[i].date);
    EXPECT_EQ(mails[3 + i].subject, mails[i].subject);
    EXPECT_EQ(mails[3 + i].body, mails[i].body);
    EXPECT_EQ(mails[3 + i].cc, mails[i].cc);
    EXPECT_EQ(mails[3 + i].formatno, mails[i].formatno);
  }
}

}  // namespace
}  // namespace kel::records
