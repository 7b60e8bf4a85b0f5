// Moving mails into another data file: duplicates, the open file as target, a target that is no
// data file, a second move of the same selection after the source kept its mails, a source that
// another program is writing and a target that is full.

#include "import/record_transfer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "db/connection.h"
#include "db/mail_layout.h"
#include "earlier_layout.h"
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

  // Moves the rows at `positions` of the whole source view into the file `to`.
  std::optional<TransferCounts> move(const std::vector<int>& positions, const fs::path& to) {
    return run_move(positions, [&](UserInterface& person, db::Database& database, db::RecordSet& view,
                                   const std::vector<db::Bookmark>& rows, ProgressBar& progress) {
      return move_Records(person, database, view, rows, utf8::to_utf16(to.string()), &progress);
    });
  }
  // The same into the open target; `prepare` runs on the open source and target first.
  std::optional<TransferCounts> move(const std::vector<int>& positions, const fs::path& to,
                                     const std::function<void(db::Database&, db::Database&)>& prepare) {
    db::Database target_db = db::Database::open(to);
    auto counts = run_move(positions, [&](UserInterface& person, db::Database& database, db::RecordSet& view,
                                          const std::vector<db::Bookmark>& rows, ProgressBar& progress) {
      prepare(database, target_db);
      return move_RecordsInto(person, database, view, rows, target_db, &progress);
    });
    target_db.close();
    return counts;
  }

  template <typename Move>
  std::optional<TransferCounts> run_move(const std::vector<int>& positions, Move&& how) {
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
    auto counts = how(ui, database, view, rows, progress);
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

// A target of the earlier layout (the marks in the column "Flg") is brought over before the mails
// go in, its own mails and marks kept; the moved mails keep their marks.
TEST_F(RecordTransfer, ATargetOfTheEarlierLayoutIsBroughtOverFirst) {
  fs::remove(target);
  kel::test::make_earlier_layout_file(target);
  kel::test::earlier_run_sql(target,
                             "INSERT INTO \"ログ\" (\"件名\", \"日時\", \"Flg\") VALUES ('前からある', "
                             "'1998-01-01 00:00:00', 1)");
  {
    db::Database database = db::Database::open(source);
    db::RecordSet set = database.open_record_set(u"ログ");
    set.move_first();
    set.edit();
    set.set_value(u"Flg", db::Value(true));
    set.update();
  }
  const auto counts = move({0, 1, 2}, target);
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(transfer_counts_message(*counts), u"登録 : 3　重複 : 0　エラー : 0");
  EXPECT_TRUE(ui.messages.empty());
  db::Database database = db::Database::open(target, db::OpenOptions{.read_only = true});
  EXPECT_EQ(db::mail_Layout(*database.connection()), db::MailLayout::Split);
  db::RecordSet all = database.open_record_set(u"ログ");
  std::vector<std::u16string> marked;
  for (all.move_first(); all.has_current(); all.move_next())
    if (all.value(u"Flg").boolean()) marked.push_back(all.text(u"件名"));
  EXPECT_EQ(all.record_count(), 4);
  EXPECT_EQ(marked, (std::vector<std::u16string>{u"前からある", u"会議の日程"}));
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
  // The target holds the same mails, not as copies of an interrupted move: duplicates.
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

// The target as a move leaves it when it is killed after the target's commit: copies of the
// source's mails, noted as pending (the target's ids).
void leave_pending_copies(const fs::path& target, const std::vector<std::array<std::u16string, 4>>& copies,
                          const std::vector<int>& noted_ids) {
  add_mails(target, copies);
  std::string sql = "CREATE TABLE kel_move_pending (id INTEGER PRIMARY KEY);";
  for (int id : noted_ids) sql += "INSERT INTO kel_move_pending (id) VALUES (" + std::to_string(id) + ");";
  run_sql(target, sql);
}

TEST_F(RecordTransfer, AMoveRunAgainAfterAKillTakesTheMailsOfItsCopiesOutOfTheSource) {
  leave_pending_copies(target, {kThree[0], kThree[1]}, {1, 2});
  const auto counts = move({0, 1, 2}, target);
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(transfer_counts_message(*counts), u"登録 : 3　重複 : 0　エラー : 0");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(stored_mails(target).size(), 3u);
  EXPECT_TRUE(stored_mails(source).empty());
  db::Database check = db::Database::open(target);
  EXPECT_FALSE(check.has_table(u"kel_move_pending")) << "nothing is pending any more";
}

TEST_F(RecordTransfer, OnlyAPendingCopyEqualInEveryFieldTakesTheMailOutOfTheSource) {
  // Each case: the target's mail of the same date, subject, sender and recipient as the source's
  // first mail (id 2, after another mail of the same date), noted as pending or not.
  struct Case {
    const char* name;
    std::array<std::u16string, 4> in_target;
    bool noted;
    bool leaves_source;
  };
  const std::vector<Case> cases = {
      {"pending and identical", kThree[0], true, true},
      {"identical, not pending", kThree[0], false, false},
      {"pending, other body", {kThree[0][0], kThree[0][1], kThree[0][2], u"本文一の続き"}, true, false},
      {"pending, empty body", {kThree[0][0], kThree[0][1], kThree[0][2], u""}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(target);
    target = make_data_file(folder.path(), "target.mdb");
    leave_pending_copies(target, {{kThree[0][0], u"同じ日時の別の件名", u"別人", u"別"}, c.in_target},
                         c.noted ? std::vector<int>{2} : std::vector<int>{});
    ui.messages.clear();
    const auto counts = move({0}, target);
    ASSERT_TRUE(counts.has_value());
    EXPECT_EQ(counts->moved, c.leaves_source ? 1 : 0);
    EXPECT_EQ(counts->duplicates, c.leaves_source ? 0 : 1);
    EXPECT_EQ(ui.messages.size(), c.leaves_source ? 0u : 1u);
    EXPECT_EQ(stored_mails(target).size(), 2u);
    const auto left = stored_mails(source);
    ASSERT_EQ(left.size(), c.leaves_source ? 2u : 3u);
    EXPECT_EQ(left[0].subject == kThree[0][1], !c.leaves_source);
    if (!c.leaves_source) continue;
    // The source is the three mails again for the next case.
    fs::remove(source);
    source = make_data_file(folder.path(), "source.mdb");
    add_mails(source, kThree);
  }
}

// Another program holds a data file's write lock (a transaction of its own).
class LockHolder {
 public:
  explicit LockHolder(const fs::path& file) {
    sqlite3_open(file.c_str(), &db_);
    sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  }
  ~LockHolder() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST_F(RecordTransfer, ASourceThatAnotherProgramWritesStopsTheMoveBeforeTheTargetChanges) {
  std::unique_ptr<LockHolder> holder;
  const auto counts =
      move({0, 1, 2}, target, [&](db::Database&, db::Database&) { holder = std::make_unique<LockHolder>(source); });
  holder.reset();
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(counts->failure.rfind(kSourceNotWritableMessage, 0), 0u) << u8(counts->failure);
  EXPECT_NE(counts->failure.find(db::describe_error(db::err::kCannotOpen)), std::u16string::npos);
  EXPECT_EQ(counts->moved, 0);
  EXPECT_TRUE(stored_mails(target).empty());
  EXPECT_EQ(stored_mails(source).size(), 3u);
}

TEST_F(RecordTransfer, AFullTargetStopsTheMoveWithTheCauseAndEveryMailInOneFile) {
  const int total = 1200;
  {
    db::Database database = db::Database::open(source);
    database.execute("DELETE FROM \"kel_mail\"");
    database.execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) INSERT INTO \"kel_mail\" "
        "(\"件名\", \"日時\", \"差出人\", \"内容\") SELECT 'x' || i, datetime('2001-01-01', '+' || i || ' "
        "minutes'), 'u' || i, printf('%.2000c', '*') FROM n");
    database.close();
  }
  std::vector<int> all(total);
  for (int p = 0; p < total; ++p) all[static_cast<std::size_t>(p)] = p;
  // Room in the target for about a batch of mails, not for all of them.
  const auto pages = fs::file_size(target) / 4096 + 400;
  const auto counts = move(all, target, [&](db::Database&, db::Database& to) {
    to.execute("PRAGMA max_page_count = " + std::to_string(pages));
  });
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(counts->failure.rfind(kTargetNotWritableMessage, 0), 0u) << u8(counts->failure);
  EXPECT_NE(counts->failure.find(db::describe_error(db::err::kDiskFull)), std::u16string::npos);
  EXPECT_LT(counts->moved, total);
  EXPECT_EQ(counts->errors, 0);
  const auto left = stored_mails(source);
  const auto moved = stored_mails(target);
  EXPECT_EQ(static_cast<int>(moved.size()), counts->moved);
  EXPECT_EQ(static_cast<int>(left.size()), total - counts->moved);
  std::set<std::u16string> subjects;
  for (const auto& mail : left) subjects.insert(mail.subject);
  for (const auto& mail : moved) subjects.insert(mail.subject);
  EXPECT_EQ(static_cast<int>(subjects.size()), total);
}

TEST_F(RecordTransfer, ManyMailsMoveInBatches) {
  {
    db::Database database = db::Database::open(source);
    database.execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) INSERT INTO \"kel_mail\" "
        "(\"件名\", \"日時\", \"差出人\") SELECT 'x' || i, '2001-01-01 00:00:00', 'u' || i FROM n");
    database.close();
  }
  std::vector<int> odd;
  for (int p = 1; p < 1203; p += 2) odd.push_back(p);
  const auto counts = move(odd, target);
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(counts->moved, 601);
  EXPECT_EQ(stored_mails(source).size(), 602u);
  EXPECT_EQ(stored_mails(target).size(), 601u);
  // What stayed and what moved are the two halves.
  const auto left = stored_mails(source);
  EXPECT_EQ(left[0].subject, u"会議の日程");
  EXPECT_EQ(left[1].subject, u"新年");
  EXPECT_EQ(left[2].subject, u"x2");
  EXPECT_EQ(stored_mails(target)[0].subject, u"見積書");
  EXPECT_EQ(stored_mails(target)[1].subject, u"x1");
}

// Fills the mails' table with `count` mails of one date: subjects x1, x2, ..., five senders.
void fill_OneDate(const fs::path& file, int count) {
  db::Database database = db::Database::open(file);
  database.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
                   ") INSERT INTO \"kel_mail\" (\"件名\", \"日時\", \"差出人\") SELECT 'x' || i, '2001-01-01 "
                   "00:00:00', 'u' || (i % 5) FROM n");
  database.close();
}

// Mails of one date, half of them in the target already: each is decided on its own (the check
// remembers the date's mails rather than walking them for every mail).
TEST_F(RecordTransfer, ManyMailsOfOneDateAreEachCheckedAgainstTheTarget) {
  fill_OneDate(source, 200);
  fill_OneDate(target, 100);
  std::vector<int> all;
  for (int p = 0; p < 203; ++p) all.push_back(p);
  const auto counts = move(all, target);
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(transfer_counts_message(*counts), u"登録 : 103　重複 : 100　エラー : 0");
  EXPECT_EQ(ui.messages.size(), 100u);
  std::set<std::u16string> left;
  for (const auto& mail : stored_mails(source)) left.insert(mail.subject);
  std::set<std::u16string> expected;
  for (int i = 1; i <= 100; ++i) expected.insert(u"x" + utf8::to_utf16(std::to_string(i)));
  EXPECT_EQ(left, expected);
  EXPECT_EQ(stored_mails(target).size(), 203u);
}

// A move of many mails of one date killed after the target's commit, run again: each mail whose
// copy is pending leaves the source, the others move.
TEST_F(RecordTransfer, AMoveRunAgainOverManyMailsOfOneDateFindsEachPendingCopy) {
  fill_OneDate(source, 200);
  fill_OneDate(target, 100);
  run_sql(target,
          "CREATE TABLE kel_move_pending (id INTEGER PRIMARY KEY); INSERT INTO kel_move_pending SELECT \"ID\" FROM "
          "kel_mail");
  std::vector<int> all;
  for (int p = 0; p < 203; ++p) all.push_back(p);
  const auto counts = move(all, target);
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(transfer_counts_message(*counts), u"登録 : 203　重複 : 0　エラー : 0");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(stored_mails(source).empty());
  EXPECT_EQ(stored_mails(target).size(), 203u);
}

}  // namespace
}  // namespace kel::testing
