// Moving mails into another data file: duplicates, the open file as target, a target that is no
// data file, and a second move of the same selection after the source kept its mails.

#include "import/record_transfer.h"

#include <gtest/gtest.h>

#include "import_test_support.h"

namespace kel::testing {
namespace {

// Writes mails straight through a record set, without the import and its duplicate check. The
// recipient and format number are the same for all, so the tests tell mails apart by date, subject
// and sender.
void add_mails(const fs::path& file, const std::vector<std::array<std::u16string, 4>>& mails) {
  db::Database database = db::Database::open(file);
  db::RecordSet set = database.open_record_set(u"ログ", db::RecordSetType::Table);
  for (const auto& [date, subject, sender, body] : mails) {
    set.add_new();
    set.set_value(u"日時", db::Value(date));
    set.set_value(u"件名", db::Value(subject));
    set.set_value(u"差出人", db::Value(sender));
    set.set_value(u"宛先", db::Value(u"宛先 <to@example.jp>"));
    set.set_value(u"内容", db::Value(body));
    set.set_value(u"formatno", db::Value(2));
    set.update();
  }
  database.close();
}

// The order matters: the tests address these rows by position, 0 to 2. The last date has no time
// and must come back from a move without one.
const std::vector<std::array<std::u16string, 4>> kThree = {
    {u"1999/05/10 9:15:00", u"会議の日程", u"山田", u"本文一"},
    {u"1999/05/11 13:02:45", u"見積書", u"鈴木", u"本文二"},
    {u"2000/01/01", u"新年", u"高橋", u"本文三"},
};

class RecordTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    source = make_data_file(folder.path(), "source.mdb");
    target = make_data_file(folder.path(), "target.mdb");
    add_mails(source, kThree);
  }

  // Moves the rows at `positions` of the whole source view.
  std::optional<TransferCounts> move(const std::vector<int>& positions, const fs::path& to) {
    // The positions are turned into bookmarks before anything moves. Deleting a row shifts the
    // positions behind it, so they could not name the rows during the move. An empty result means
    // that the target was refused, which differs from counts of zero.
    db::Database database = db::Database::open(source);
    db::RecordSet base = database.open_record_set(u"ログ");
    db::RecordSet view = base.open_record_set();
    std::vector<db::Bookmark> rows;
    for (int p : positions) {
      view.set_absolute_position(p);
      rows.push_back(view.bookmark());
    }
    RecordingView panel;
    ProgressBar progress(panel);
    auto counts = move_Records(ui, database, view, rows, utf8::to_utf16(to.string()), &progress);
    database.close();
    return counts;
  }

  TempFolder folder;
  fs::path source, target;
  ScriptedUi ui;
};

TEST_F(RecordTransfer, ADuplicateInTheTargetStaysInTheSource) {
  // The target already holds the middle mail. It stays in the source and is reported with one
  // message, while the mails around it still move.
  add_mails(target, {kThree[1]});
  const auto counts = move({0, 1, 2}, target);
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(ui.messages, std::vector<std::u16string>{u"データが登録されています｡移動できません｡"});
  EXPECT_EQ(transfer_counts_message(*counts), u"登録 : 2　重複 : 1　エラー : 0");
  const auto left = stored_mails(source);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].subject, u"見積書");
  const auto moved = stored_mails(target);
  // Row 0 is the mail that was there before; the moved ones follow in the order of the selection.
  ASSERT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved[1].subject, u"会議の日程");
  EXPECT_EQ(moved[1].date, u"1999/05/10 9:15:00");
  EXPECT_EQ(moved[1].body, u"本文一");
  EXPECT_EQ(moved[1].formatno, 2);
  EXPECT_EQ(moved[2].subject, u"新年");
  EXPECT_EQ(moved[2].date, u"2000/01/01");
}

// With the source as target each mail finds itself as a duplicate. That keeps it from being
// deleted, since a mail leaves the source after it has been stored in the target and not when it
// is a duplicate.
TEST_F(RecordTransfer, MovingIntoTheOpenFileChangesNothing) {
  const auto before = stored_mails(source);
  const auto counts = move({0, 1, 2}, source);
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(counts->moved, 0);
  EXPECT_EQ(counts->duplicates, 3);
  EXPECT_EQ(ui.messages.size(), 3u);
  const auto after = stored_mails(source);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].subject, before[i].subject);
}

TEST_F(RecordTransfer, ATargetThatIsNoDataFileIsRefused) {
  // An empty file is tried as well because SQLite opens one without complaint as a new database.
  // The refusal therefore cannot rest on a failed open alone.
  for (const std::string& bytes : {std::string("not a database at all, just text"), std::string()}) {
    const fs::path bad = folder.path() / "bad.mdb";
    write_bytes(bad, bytes);
    ui.messages.clear();
    EXPECT_FALSE(move({0}, bad).has_value());
    EXPECT_EQ(ui.messages,
              std::vector<std::u16string>{
                  u"データを開くことができません。\rＫｅｌデータでない可能性があります。\r確認して下さい。"});
    EXPECT_EQ(stored_mails(source).size(), 3u);
  }
  ui.messages.clear();
  EXPECT_FALSE(move({0}, folder.path() / "missing.mdb").has_value());
  EXPECT_EQ(ui.messages.size(), 1u);
  // SQLite can create a file that does not exist when it opens it. A mistyped name must not leave
  // an empty data file behind.
  EXPECT_FALSE(fs::exists(folder.path() / "missing.mdb"));
}

TEST_F(RecordTransfer, ASecondMoveOfMailsStillInTheSourceStoresNothingTwice) {
  // As after a kill between the target's commit and the source's delete: the copies are stored,
  // the source still holds the mails.
  add_mails(target, kThree);
  const auto counts = move({0, 1, 2}, target);
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(counts->moved, 0);
  // Mails found in the target are not deleted from the source either, so the user still sees all
  // three and decides what to do with them.
  EXPECT_EQ(counts->duplicates, 3);
  EXPECT_EQ(stored_mails(target).size(), 3u);
  EXPECT_EQ(stored_mails(source).size(), 3u);
}

TEST_F(RecordTransfer, ManyMailsMoveInBatches) {
  {
    db::Database database = db::Database::open(source);
    // All 1200 mails share one date, so the duplicate check has to tell them apart by subject and
    // sender. Plain SQL fills the table faster than single records would.
    database.execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) INSERT INTO \"ログ\" "
        "(\"件名\", \"日時\", \"差出人\") SELECT 'x' || i, '2001-01-01 00:00:00', 'u' || i FROM n");
    database.close();
  }
  std::vector<int> odd;
  // The source has 3 + 1200 = 1203 rows, positions 0 to 1202. The odd ones from 1 to 1201 are 601
  // rows, and 602 stay.
  for (int p = 1; p < 1203; p += 2) odd.push_back(p);
  const auto counts = move(odd, target);
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(counts->moved, 601);
  EXPECT_EQ(stored_mails(source).size(), 602u);
  EXPECT_EQ(stored_mails(target).size(), 601u);
  // What stayed and what moved are the two halves.
  const auto left = stored_mails(source);
  // Position 0 is 会議の日程, 1 見積書, 2 新年, 3 x1 and 4 x2. The even ones stay and the odd ones move, so
  // a batch that lost its place after a delete would show up here as a wrong subject.
  EXPECT_EQ(left[0].subject, u"会議の日程");
  EXPECT_EQ(left[1].subject, u"新年");
  EXPECT_EQ(left[2].subject, u"x2");
  EXPECT_EQ(stored_mails(target)[0].subject, u"見積書");
  EXPECT_EQ(stored_mails(target)[1].subject, u"x1");
}

}  // namespace
}  // namespace kel::testing
