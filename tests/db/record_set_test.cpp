/*
 * Exercises RecordSet and its Database on a small file: moving, finding, editing, deleting,
 * filtering, sorting, seeking, transactions and errors. The fixture adds five mails through a set,
 * so most expectations are lists of IDs in the order a set yields them. A set keeps its list of
 * rows while other sets change the file, until requery, but reads the values of those rows afresh.
 * Filter and sort texts act on sets opened from the set that holds them. A change starts with
 * add_new or edit and reaches the file with update.
 */
#include <gtest/gtest.h>

#include "db/database.h"
#include "test_support.h"

namespace kel::db::test {
namespace {

// A data file with five mails:
//   ID  sender  date                 subject  Flg
//   1   b@x     2001/03/01 10:00:00  beta     true
//   2   a@x     1999/05/10 9:05:03   alpha    false
//   3   c@x     2001/03/01 10:00:00  gamma    true
//   4   a@x     (Null)               alpha    false
//   5   d@x     2000/01/01           delta    true
class RecordSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    copy_template(dir_ / "t.mdb");
    db_ = Database::open(dir_ / "t.mdb");
    RecordSet set = db_.open_record_set(u"ログ");
    // The counter numbers the rows in the order of these calls, and the tests rely on IDs 1 to 5
    // matching it.
    add_mail(set, {u"b@x", u"2001/03/01 10:00:00", u"to1", u"", u"beta", u"body1", true});
    add_mail(set, {u"a@x", u"1999/05/10 9:05:03", u"to2", u"cc2", u"alpha", u"body2", false});
    add_mail(set, {u"c@x", u"2001/03/01 10:00:00", u"to3", u"", u"gamma", u"body3", true});
    // add_mail skips empty texts, so this date stays Null; setting an empty text on 日時 would be
    // refused.
    add_mail(set, {u"a@x", u"", u"to4", u"", u"alpha", u"", false});
    add_mail(set, {u"d@x", u"2000/01/01", u"to5", u"", u"delta", u"body5", true});
  }

  // Walks the whole set and leaves it at eof, so a caller must move before it reads a value again.
  std::vector<std::int64_t> ids(RecordSet& set) {
    std::vector<std::int64_t> out;
    for (set.move_first(); !set.eof(); set.move_next()) out.push_back(set.value(u"ID").integer());
    return out;
  }

  // Declared before the database so that it is destroyed after it: the database goes first, then
  // the folder with its files.
  TempDir dir_;
  Database db_;
};

TEST_F(RecordSetTest, FieldsByPositionAndNameWithTypesAndSizes) {
  RecordSet set = db_.open_record_set(u"ログ");
  ASSERT_EQ(set.field_count(), 9);
  const char16_t* names[] = {u"ID", u"差出人", u"日時", u"宛先", u"ＣＣ", u"件名", u"内容", u"Flg", u"formatno"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(set.field(i).name, names[i]);
  EXPECT_EQ(set.field(1).type_code(), 10);
  EXPECT_EQ(set.field(1).size, 255);
  EXPECT_EQ(set.field(5).type_code(), 10);
  EXPECT_EQ(set.field(2).type, FieldType::Date);
  EXPECT_EQ(set.field(6).type, FieldType::Memo);
  EXPECT_EQ(set.field(7).type, FieldType::Boolean);
  EXPECT_EQ(set.field(8).type, FieldType::Integer);
  EXPECT_TRUE(set.field(0).auto_increment);
  EXPECT_EQ(set.field_index(u"差出人"), 1);
  // Field names match in any letter case, at least for Latin letters.
  EXPECT_EQ(set.field_index(u"FLG"), 7);
  // An unknown name gives -1 here, whereas value() throws kItemNotFound for it, as checked below.
  EXPECT_EQ(set.field_index(u"nothing"), -1);

  // A set opened on a table with rows already stands on the first one, so no move is needed.
  EXPECT_EQ(set.value(u"差出人"), Value(u"b@x"));
  EXPECT_EQ(set.value(2), Value(DateTime{2001, 3, 1, 10, 0, 0}));
  EXPECT_TRUE(set.value(u"ＣＣ").is_null());  // never set: Null
  EXPECT_EQ(set.text(u"ＣＣ"), u"");
  EXPECT_EQ(set.value(u"Flg"), Value(true));
  EXPECT_EQ(set.value(u"formatno"), Value(1));
  EXPECT_EQ(set.text(u"日時"), u"2001/03/01 10:00:00");
  try {
    set.value(u"nothing");
    ADD_FAILURE();
  } catch (const DbError& e) {
    EXPECT_EQ(e.number(), err::kItemNotFound);
  }
}

TEST_F(RecordSetTest, MovesEofBofAndAbsolutePosition) {
  RecordSet set = db_.open_record_set(u"ログ");
  EXPECT_EQ(set.record_count(), 5);
  EXPECT_EQ(set.absolute_position(), 0);
  EXPECT_FALSE(set.bof());
  // Stepping back from the first row leaves the set before it: bof is true and the position is -1,
  // though five rows remain.
  set.move_previous();
  EXPECT_TRUE(set.bof());
  EXPECT_FALSE(set.eof());
  EXPECT_EQ(set.absolute_position(), -1);
  EXPECT_THROW(set.value(u"ID"), DbError);
  // From bof the next row is the first one, so this does not skip ID 1; move_previous from eof
  // mirrors it and lands on the last row.
  set.move_next();
  EXPECT_EQ(set.value(u"ID"), Value(1));
  set.move_last();
  EXPECT_EQ(set.value(u"ID"), Value(5));
  EXPECT_EQ(set.absolute_position(), 4);
  set.move_next();
  EXPECT_TRUE(set.eof());
  EXPECT_EQ(set.absolute_position(), -1);
  set.move_previous();
  EXPECT_EQ(set.value(u"ID"), Value(5));

  // Move by n from the current row, as the position box does (first, then n - 1).
  set.move_first();
  // Positions count from 0, so two steps from the first row give position 2, which holds ID 3.
  set.move(2);
  EXPECT_EQ(set.absolute_position(), 2);
  set.move(-2);
  EXPECT_EQ(set.absolute_position(), 0);
  set.move(-1);
  EXPECT_TRUE(set.bof());
  set.move_first();
  // 0 + 5 equals the row count, one past the last position 4, so the move ends at eof without an
  // error.
  set.move(5);
  EXPECT_TRUE(set.eof());
  set.set_absolute_position(3);
  EXPECT_EQ(set.value(u"ID"), Value(4));
  // Unlike move, an absolute position outside 0 to 4 is an error.
  EXPECT_THROW(set.set_absolute_position(5), DbError);
}

TEST_F(RecordSetTest, EmptySetIsBothBofAndEof) {
  RecordSet base = db_.open_record_set(u"ログ");
  // The filter does not touch base itself, so the empty set has to be opened from it.
  base.set_filter(u"[件名] = 'nothing'");
  RecordSet set = base.open_record_set();
  EXPECT_TRUE(set.bof());
  EXPECT_TRUE(set.eof());
  EXPECT_EQ(set.record_count(), 0);
  EXPECT_EQ(set.absolute_position(), -1);
  // Moves on an empty set do nothing and do not throw, so callers need no check for rows
  // beforehand.
  set.move_first();
  set.move_last();
  set.move(3);
  EXPECT_FALSE(set.has_current());
}

TEST_F(RecordSetTest, BookmarksAndMovesFromABookmark) {
  RecordSet set = db_.open_record_set(u"ログ");
  set.set_absolute_position(1);
  Bookmark mark = set.bookmark();
  set.move_last();
  set.go_to(mark);
  EXPECT_EQ(set.value(u"ID"), Value(2));
  // Counts from the bookmark: position 1 plus 2 is position 3, which holds ID 4.
  set.move(2, mark);
  EXPECT_EQ(set.value(u"ID"), Value(4));
  // A bookmark is found even when its position hint is stale.
  Bookmark stale{3, 0};
  set.go_to(stale);
  EXPECT_EQ(set.absolute_position(), 2);
  EXPECT_THROW(set.go_to(Bookmark{99, -1}), DbError);
}

TEST_F(RecordSetTest, AddEditUpdateCancelAndLastModified) {
  RecordSet set = db_.open_record_set(u"ログ");
  // Any row but the first or last would do; it shows that update returns to where add_new was
  // called.
  set.move(2);  // on ID 3
  set.add_new();
  EXPECT_EQ(set.edit_mode(), EditMode::AddNew);
  EXPECT_EQ(set.value(u"Flg"), Value(false));  // the declared default
  EXPECT_TRUE(set.value(u"件名").is_null());
  set.set_value(u"件名", Value(u"new"));
  // The text is converted on assignment, and one-digit month, day and hour are accepted.
  set.set_value(u"日時", Value(u"2002/2/2 2:02:02"));
  set.update();
  EXPECT_EQ(set.value(u"ID"), Value(3));  // back on the row current before add_new
  EXPECT_EQ(set.record_count(), 6);       // the added row is at the end of the dynaset
  // The added row does not become current by itself; last_modified is the way to reach it.
  set.go_to(set.last_modified());
  EXPECT_EQ(set.value(u"ID"), Value(6));
  EXPECT_EQ(set.value(u"日時"), Value(DateTime{2002, 2, 2, 2, 2, 2}));
  EXPECT_EQ(set.absolute_position(), 5);

  set.edit();
  set.set_value(u"件名", Value(u"changed"));
  EXPECT_EQ(set.value(u"件名"), Value(u"changed"));  // the pending value
  set.cancel_update();
  EXPECT_EQ(set.value(u"件名"), Value(u"new"));

  set.edit();
  set.set_value(u"件名", Value(u"changed"));
  // The text True is converted to the Boolean type of the field.
  set.set_value(u"Flg", Value(u"True"));
  set.update();
  EXPECT_EQ(set.value(u"件名"), Value(u"changed"));
  EXPECT_EQ(set.value(u"Flg"), Value(true));

  // Refused values leave the pending value; the counter is never written.
  set.edit();
  // The empty text is refused like the malformed ones; it is not taken as Null.
  for (const char16_t* bad : {u"abc", u"1999/13/01", u"1999/02/31", u""}) {
    try {
      set.set_value(u"日時", Value(bad));
      ADD_FAILURE();
    } catch (const DbError& e) {
      EXPECT_EQ(e.number(), err::kTypeConversion);
    }
  }
  EXPECT_THROW(set.set_value(u"ID", Value(9)), DbError);
  // 70000 is beyond the range of the Integer field, so it is refused instead of being cut down.
  EXPECT_THROW(set.set_value(u"formatno", Value(70000)), DbError);
  // The refusals did not end the edit, so it is still pending and has to be cancelled here.
  set.cancel_update();
  EXPECT_EQ(set.value(u"日時"), Value(DateTime{2002, 2, 2, 2, 2, 2}));
  EXPECT_THROW(set.update(), DbError);  // nothing pending
}

TEST_F(RecordSetTest, DeleteLeavesNoCurrentRowUntilAMove) {
  RecordSet set = db_.open_record_set(u"ログ");
  set.move(1);  // ID 2
  // The set stays at the gap left by the row: it has no current row, yet it still knows where to
  // move from.
  set.delete_current();
  EXPECT_FALSE(set.has_current());
  EXPECT_EQ(set.absolute_position(), -1);
  try {
    set.value(u"ID");
    ADD_FAILURE();
  } catch (const DbError& e) {
    EXPECT_EQ(e.number(), err::kNoCurrentRecord);
  }
  // Moves to the row that followed the deleted one, ID 3, without skipping to ID 4.
  set.move_next();
  EXPECT_EQ(set.value(u"ID"), Value(3));
  EXPECT_EQ(set.record_count(), 4);
  set.delete_current();
  // With IDs 2 and 3 both gone, the nearest row before the gap is ID 1.
  set.move_previous();
  EXPECT_EQ(set.value(u"ID"), Value(1));
  RecordSet fresh = db_.open_record_set(u"ログ");
  EXPECT_EQ(ids(fresh), (std::vector<std::int64_t>{1, 4, 5}));

  // Another set opened before sees the deleted rows as deleted until it is requeried.
  RecordSet other = db_.open_record_set(u"ログ");
  RecordSet stale = db_.open_record_set(u"ログ");
  other.move_first();
  // Deletes ID 1, the row on which the stale set stands, so reading there fails until requery
  // rebuilds its list.
  other.delete_current();
  EXPECT_THROW(stale.value(u"ID"), DbError);
  stale.requery();
  EXPECT_EQ(ids(stale), (std::vector<std::int64_t>{4, 5}));
}

TEST_F(RecordSetTest, FilterAndSortApplyToSetsOpenedFromIt) {
  RecordSet base = db_.open_record_set(u"ログ");
  base.set_filter(u"[Flg] = true");
  base.set_sort(u"[日時] Desc");
  EXPECT_EQ(base.sort(), u"[日時] Desc");
  EXPECT_EQ(ids(base), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));  // not to itself
  RecordSet view = base.open_record_set();
  // Descending by date, IDs 1 and 3 share 2001/03/01 and ID 5 has 2000/01/01. The tie keeps
  // ascending IDs although the sort is Desc.
  EXPECT_EQ(ids(view), (std::vector<std::int64_t>{1, 3, 5}));  // equal dates keep the ID order

  base.set_filter(u"");
  view = base.open_record_set();
  EXPECT_EQ(ids(view), (std::vector<std::int64_t>{1, 3, 5, 2, 4}));  // Null last when descending
  base.set_sort(u"[日時] Asc");
  // ids takes a non-const reference, to which a temporary set cannot bind; the assignment yields
  // view itself.
  EXPECT_EQ(ids(*&(view = base.open_record_set())), (std::vector<std::int64_t>{4, 2, 5, 1, 3}));
  base.set_sort(u"[差出人] Desc");
  view = base.open_record_set();
  // Senders run d, c, b, a; the two a@x rows, IDs 2 and 4, again keep ascending order.
  EXPECT_EQ(ids(view), (std::vector<std::int64_t>{5, 3, 1, 2, 4}));
  base.set_sort(u"[件名] Asc");
  base.set_filter(u"[件名] = 'alpha' AND [差出人] = 'a@x'");
  view = base.open_record_set();
  EXPECT_EQ(ids(view), (std::vector<std::int64_t>{2, 4}));
  base.set_sort(u"[ID] Desc");
  // A date literal stands between # signs. IDs 1 and 3 have this date, and the sort by ID Desc
  // turns them round.
  base.set_filter(u"[日時] = #2001/03/01 10:00:00#");
  view = base.open_record_set();
  EXPECT_EQ(ids(view), (std::vector<std::int64_t>{3, 1}));

  // A refused text keeps the previous one.
  EXPECT_THROW(base.set_filter(u"[件名] = 'x' OR 1=1"), DbError);
  EXPECT_EQ(base.filter(), u"[日時] = #2001/03/01 10:00:00#");
  EXPECT_THROW(base.set_sort(u"[件名]; DROP TABLE ログ"), DbError);
  EXPECT_EQ(base.sort(), u"[ID] Desc");

  // A set opened from a filtered view keeps the view's rows and adds its filter.
  base.set_filter(u"[Flg] = true");
  // An empty text clears the sort, just as it clears a filter.
  base.set_sort(u"");
  view = base.open_record_set();
  // The view holds IDs 1, 3 and 5, of which only ID 3 was sent by c@x.
  view.set_filter(u"[差出人] = 'c@x'");
  RecordSet narrower = view.open_record_set();
  EXPECT_EQ(ids(narrower), (std::vector<std::int64_t>{3}));
}

TEST_F(RecordSetTest, RequerySeesChangesMadeElsewhere) {
  RecordSet base = db_.open_record_set(u"ログ");
  base.set_filter(u"[Flg] = true");
  RecordSet view = base.open_record_set();
  EXPECT_EQ(view.record_count(), 3);
  // The search marks rows through the base set, then reopens the view.
  base.move_first();
  // Lands on ID 2, whose flag is false; setting it makes four flagged rows in the file while the
  // view still lists three.
  base.move(1);
  base.edit();
  base.set_value(u"Flg", Value(true));
  base.update();
  EXPECT_EQ(view.record_count(), 3);
  view.requery();
  EXPECT_EQ(view.record_count(), 4);
  EXPECT_EQ(base.open_record_set().record_count(), 4);
  // Rows read again show changes made through another set.
  view.move_first();
  base.move_first();
  base.edit();
  base.set_value(u"件名", Value(u"edited elsewhere"));
  base.update();
  EXPECT_EQ(view.value(u"件名"), Value(u"edited elsewhere"));
}

TEST_F(RecordSetTest, RequerySeesRowsAddedThroughAnotherConnection) {
  RecordSet base = db_.open_record_set(u"ログ");
  EXPECT_EQ(base.open_record_set().record_count(), 5);
  {
    // The inner block destroys this connection and its set before base is queried again, so the
    // new row must come from the file.
    Database other = Database::open(dir_ / "t.mdb");
    RecordSet set = other.open_record_set(u"ログ", RecordSetType::Table);
    add_mail(set, {u"z@x", u"2011/1/1", u"", u"", u"from elsewhere", u"", false});
  }
  base.requery();
  EXPECT_EQ(base.record_count(), 6);
  EXPECT_EQ(base.open_record_set().record_count(), 6);
}

TEST_F(RecordSetTest, FindFirstNextLastPrevious) {
  RecordSet set = db_.open_record_set(u"ログ");
  set.find_first(u"[件名] = 'alpha'");
  EXPECT_FALSE(set.no_match());
  EXPECT_EQ(set.value(u"ID"), Value(2));
  set.find_next(u"[件名] = 'alpha'");
  EXPECT_EQ(set.value(u"ID"), Value(4));
  set.find_next(u"[件名] = 'alpha'");
  EXPECT_TRUE(set.no_match());
  EXPECT_EQ(set.value(u"ID"), Value(4));  // the current row stays
  // Searches from the end and takes ID 5; the search backwards from there passes ID 4, whose flag
  // is false, and stops at ID 3.
  set.find_last(u"[Flg] = true");
  EXPECT_EQ(set.value(u"ID"), Value(5));
  set.find_previous(u"[Flg] = true");
  EXPECT_EQ(set.value(u"ID"), Value(3));
  set.find_first(u"[件名] = 'none'");
  EXPECT_TRUE(set.no_match());
  EXPECT_THROW(set.find_first(u"[件名] = 'x' OR 1=1"), DbError);

  RecordSet names = db_.open_record_set(u"名称");
  // 904 is left out on purpose, so that a lookup between two existing numbers has to report no
  // match.
  for (auto [id, name] : {std::pair{903, u"件名"}, std::pair{905, u"差出人"}}) {
    names.add_new();
    names.set_value(u"id", Value(id));
    names.set_value(u"名称", Value(name));
    names.update();
  }
  // The criteria may begin with a space and name the field without brackets.
  names.find_first(u" id = 905");  // the import's lookup form
  ASSERT_FALSE(names.no_match());
  EXPECT_EQ(names.value(u"名称"), Value(u"差出人"));
  names.find_first(u" id = 904");
  EXPECT_TRUE(names.no_match());
}

TEST_F(RecordSetTest, TableTypeWithTheDateIndexAndSeek) {
  // An index and seek need a set of the Table type; the last check here shows that a default set
  // refuses to seek.
  RecordSet log = db_.open_record_set(u"ログ", RecordSetType::Table);
  log.set_index(u"日時");
  EXPECT_EQ(log.index(), u"日時");
  // Index order: Null first, then dates, equal dates by ID.
  std::vector<std::int64_t> order;
  for (log.move_first(); !log.eof(); log.move_next()) order.push_back(log.value(u"ID").integer());
  EXPECT_EQ(order, (std::vector<std::int64_t>{4, 2, 5, 1, 3}));
  order.clear();
  for (log.move_last(); !log.bof(); log.move_previous()) order.push_back(log.value(u"ID").integer());
  EXPECT_EQ(order, (std::vector<std::int64_t>{3, 1, 5, 2, 4}));

  // Seek stops at the first of several equal keys. In index order 4, 2, 5, 1, 3 that is ID 1, at
  // position 3.
  log.seek_equal(Value(u"2001/03/01 10:00:00"));
  ASSERT_FALSE(log.no_match());
  EXPECT_EQ(log.value(u"ID"), Value(1));
  EXPECT_EQ(log.absolute_position(), 3);
  log.move_next();
  EXPECT_EQ(log.value(u"ID"), Value(3));
  log.move_next();
  EXPECT_TRUE(log.eof());

  // The key is converted to a date before it is compared, so the unpadded month still matches.
  log.seek_equal(Value(u"1999/5/10 9:05:03"));
  EXPECT_EQ(log.value(u"ID"), Value(2));
  // One second off gives no match and, unlike a failed find, also leaves the set without a current
  // row.
  log.seek_equal(Value(u"1999/05/10 9:05:04"));
  EXPECT_TRUE(log.no_match());
  EXPECT_FALSE(log.has_current());
  try {
    // A text that is no date raises the criteria error here, not the conversion error that
    // set_value raises.
    log.seek_equal(Value(u"not a date"));
    ADD_FAILURE();
  } catch (const DbError& e) {
    EXPECT_EQ(e.number(), err::kCriteriaSyntax);  // the import reports this number as a date refused
  }

  // Rows added through the table set are found at once, in index order.
  log.add_new();
  log.set_value(u"日時", Value(u"2001/03/01 10:00:00"));
  log.set_value(u"件名", Value(u"same time"));
  log.update();
  log.seek_equal(Value(DateTime{2001, 3, 1, 10, 0, 0}));
  // The new row shares its date with IDs 1 and 3 and has the highest ID, so it is third among
  // equal keys: two moves after the seek.
  log.move_next();
  log.move_next();
  EXPECT_EQ(log.value(u"件名"), Value(u"same time"));
  EXPECT_EQ(log.record_count(), 6);
  EXPECT_THROW(log.set_index(u"nosuchindex"), DbError);
  RecordSet dyn = db_.open_record_set(u"ログ");
  EXPECT_THROW(dyn.seek_equal(Value(u"2001/03/01")), DbError);
}

TEST_F(RecordSetTest, TransactionsCommitAndRollBack) {
  {
    // Leaving the block without commit rolls the row back, so the count afterwards is still five.
    Transaction t(db_);
    RecordSet set = db_.open_record_set(u"ログ", RecordSetType::Table);
    add_mail(set, {u"x", u"2010/1/1", u"", u"", u"rolled back", u"", false});
  }
  EXPECT_EQ(db_.open_record_set(u"ログ").record_count(), 5);
  {
    Transaction t(db_);
    RecordSet set = db_.open_record_set(u"ログ", RecordSetType::Table);
    add_mail(set, {u"x", u"2010/1/1", u"", u"", u"kept", u"", false});
    t.commit();
  }
  db_.close();
  // Opening the file again proves that the committed row is on disk and not merely visible to the
  // first connection.
  Database again = Database::open(dir_ / "t.mdb");
  EXPECT_EQ(again.open_record_set(u"ログ").record_count(), 6);
}

TEST_F(RecordSetTest, ClosingTheDatabaseLeavesOneFileAndInvalidatesItsSets) {
  RecordSet set = db_.open_record_set(u"ログ");
  EXPECT_TRUE(fs::exists(dir_ / "t.mdb-wal"));  // the journal while open
  db_.close();
  EXPECT_FALSE(fs::exists(dir_ / "t.mdb-wal"));
  EXPECT_FALSE(fs::exists(dir_ / "t.mdb-shm"));
  // Either of the two calls may throw; what counts is that a set outliving its database reports
  // kObjectClosed.
  try {
    set.move_next();
    set.value(u"ID");
    ADD_FAILURE();
  } catch (const DbError& e) {
    EXPECT_EQ(e.number(), err::kObjectClosed);
  }
  // A byte copy of the closed file is a complete data file.
  fs::copy_file(dir_ / "t.mdb", dir_ / "copy.mdb");
  Database copy = Database::open(dir_ / "copy.mdb", OpenOptions{.read_only = true});
  EXPECT_EQ(copy.open_record_set(u"ログ").record_count(), 5);
}

TEST_F(RecordSetTest, OpenErrors) {
  struct Row {
    std::string name;
    std::string bytes;
    int number;
  };
  write_bytes(dir_ / "text.mdb", "This is a mail, not a database.\r\n");
  write_bytes(dir_ / "empty.mdb", "");
  fs::create_directory(dir_ / "folder.mdb");
  // Fails if opening succeeds or if the error has another number; the path is printed to tell the
  // cases apart.
  auto expect_error = [&](const fs::path& path, int number) {
    try {
      Database::open(path);
      ADD_FAILURE() << path;
    } catch (const DbError& e) {
      EXPECT_EQ(e.number(), number) << path;
    }
  };
  // Opening does not create a missing file; it reports it.
  expect_error(dir_ / "missing.mdb", err::kFileNotFound);
  expect_error(dir_ / "text.mdb", err::kNotADatabase);
  expect_error(dir_ / "empty.mdb", err::kNotADatabase);
  // A folder exists but cannot be read as a file, so it gets kCannotOpen, not kNotADatabase.
  expect_error(dir_ / "folder.mdb", err::kCannotOpen);
  write_bytes(dir_ / "jet4.mdb", jet_header(1));
  expect_error(dir_ / "jet4.mdb", err::kNotADatabase);
  // Only this check depends on the corpus; the rest of the test runs without it.
  if (corpus::available()) expect_error(jet_corpus() / "sample_jet4.mdb", err::kNotADatabase);
  EXPECT_EQ(read_bytes(dir_ / "empty.mdb"), "");  // never written into
  try {
    // A missing table is reported when the set is opened, not at the first read.
    db_.open_record_set(u"nosuchtable");
    ADD_FAILURE();
  } catch (const DbError& e) {
    EXPECT_EQ(e.number(), err::kTableNotFound);
  }
}

}  // namespace
}  // namespace kel::db::test
