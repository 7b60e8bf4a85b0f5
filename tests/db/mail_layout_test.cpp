// The two layouts of a data file's mails and marks: a file of the earlier layout brought over
// with every mail, mark and original; STOP at any moment of it; "ログ" written with the sqlite3
// library through the triggers of the view and read back through the program's record sets.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/mail_layout.h"
#include "earlier_layout.h"
#include "test_support.h"

namespace kel::db::test {
namespace {

// A raw connection, as another program (the sqlite3 tool) has one: triggers on.
class Raw {
 public:
  explicit Raw(const fs::path& path) { sqlite3_open(path.c_str(), &db_); }
  ~Raw() { sqlite3_close(db_); }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;

  void exec(const std::string& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << message;
  }
  int try_exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
  // Every row of a query, its columns joined by "|".
  std::vector<std::string> rows(const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db_);
    while (s && sqlite3_step(s) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        if (i) row += "|";
        const unsigned char* text = sqlite3_column_text(s, i);
        row += text ? reinterpret_cast<const char*>(text) : "NULL";
      }
      out.push_back(row);
    }
    sqlite3_finalize(s);
    return out;
  }
  std::string one(const std::string& sql) {
    const auto r = rows(sql);
    return r.empty() ? std::string() : r.front();
  }

 private:
  sqlite3* db_ = nullptr;
};

// Every mail of "ログ" with its mark as the conversion takes it (a number other than 0, or the text
// true or yes); the body by its length and end.
const std::string kDump =
    "SELECT \"ID\", \"差出人\", \"日時\", \"宛先\", \"ＣＣ\", \"件名\", length(\"内容\"), substr(\"内容\", -4), "
    "typeof(\"Flg\") IN ('integer', 'real') AND \"Flg\" <> 0 OR lower(\"Flg\") IN ('true', 'yes'), \"formatno\" "
    "FROM \"ログ\" ORDER BY \"ID\"";
const std::string kOriginals = "SELECT ID, compression, size, hex(data) FROM kel_original ORDER BY ID";

// A file of the earlier layout with mails whose marks take every form an older file may hold (0,
// 1, -1, 2, the texts true and false), gaps in the ids, a deleted last id and kept originals.
fs::path make_earlier_file(const fs::path& path, int rows = 300) {
  kel::test::make_earlier_layout_file(path);
  Raw raw(path);
  raw.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
           ") INSERT INTO \"ログ\" (\"ID\", \"差出人\", \"日時\", \"宛先\", \"ＣＣ\", \"件名\", \"内容\", \"Flg\", "
           "\"formatno\") SELECT i * 2, 'from' || i || '@example.jp', datetime('2001-01-01', '+' || i || ' hours'), "
           "'to@example.jp', CASE WHEN i % 5 = 0 THEN NULL ELSE 'cc' END, '件名 ' || i, printf('%.900c', '本') || i, "
           "CASE i % 6 WHEN 0 THEN 1 WHEN 1 THEN -1 WHEN 2 THEN 2 WHEN 3 THEN 'true' WHEN 4 THEN 'false' ELSE 0 "
           "END, 1 FROM n");
  raw.exec("DELETE FROM \"ログ\" WHERE \"ID\" = (SELECT max(\"ID\") FROM \"ログ\")");
  raw.exec(
      "INSERT INTO kel_original (ID, compression, size, data) SELECT \"ID\", 'none', 4, randomblob(4) FROM \"ログ\" "
      "WHERE \"ID\" % 3 = 0");
  return path;
}

// The marks an earlier file holds as the conversion reads them: a number other than 0, or the text
// true or yes.
std::vector<std::string> earlier_marks(const fs::path& path) {
  Raw raw(path);
  return raw.rows(
      "SELECT \"ID\" FROM \"ログ\" WHERE typeof(\"Flg\") IN ('integer', 'real') AND \"Flg\" <> 0 OR lower(\"Flg\") IN "
      "('true', 'yes') ORDER BY \"ID\"");
}

TEST(MailLayout, AnEarlierFileIsBroughtOverWithEveryMailMarkAndOriginal) {
  TempDir dir;
  const fs::path file = make_earlier_file(dir / "Earlier.mdb");
  std::vector<std::string> mails, originals, marks = earlier_marks(file);
  std::string sequence;
  std::vector<std::string> dump;
  {
    Raw raw(file);
    dump = raw.rows(kDump);
    originals = raw.rows(kOriginals);
    sequence = raw.one("SELECT seq FROM sqlite_sequence WHERE name = 'ログ'");
  }
  ASSERT_EQ(marks.size(), 199u);  // 1, -1, 2 and 'true' of every six, less the deleted last mail
  {
    Database db = Database::open(file, OpenOptions{.read_only = true});
    EXPECT_EQ(mail_Layout(*db.connection()), MailLayout::Earlier);
    EXPECT_EQ(convert_MailLayout(*db.connection()), LayoutConversion::NotNeeded);  // read-only: read as it is
  }
  {
    Database db = Database::open(file);
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    const auto outcome = convert_MailLayout(*db.connection(), [&](std::int64_t done, std::int64_t total) {
      calls.emplace_back(done, total);
      return true;
    });
    EXPECT_EQ(outcome, LayoutConversion::Converted);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front().first, 0);
    EXPECT_EQ(calls.back().first, calls.back().second);
    EXPECT_EQ(mail_Layout(*db.connection()), MailLayout::Split);
    EXPECT_EQ(convert_MailLayout(*db.connection()), LayoutConversion::NotNeeded);  // once

    // Through the program's record sets: every mail with its mark, the filter of the hits.
    RecordSet all = db.open_record_set(u"ログ");
    std::vector<std::string> marked;
    for (all.move_first(); all.has_current(); all.move_next()) {
      std::string row = std::to_string(all.value(u"ID").integer()) + "|" + utf8::from_utf16(all.text(u"差出人")) + "|" +
                        utf8::from_utf16(all.text(u"日時")) + "|" + utf8::from_utf16(all.text(u"ＣＣ")) + "|" +
                        utf8::from_utf16(all.text(u"件名")) + "|" + utf8::from_utf16(all.text(u"内容")) + "|" +
                        std::to_string(all.value(u"formatno").integer());
      mails.push_back(row);
      if (all.value(u"Flg").boolean()) marked.push_back(std::to_string(all.value(u"ID").integer()));
    }
    EXPECT_EQ(marked, marks);
    EXPECT_EQ(mails.size(), 299u);
    all.set_filter(u"[Flg] = true");
    EXPECT_EQ(all.open_record_set().record_count(), static_cast<std::int64_t>(marks.size()));
    all.set_filter(u"[Flg] = false");
    EXPECT_EQ(all.open_record_set().record_count(), 299 - static_cast<std::int64_t>(marks.size()));
  }
  Raw raw(file);
  EXPECT_EQ(raw.one("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(raw.rows(kOriginals), originals);
  EXPECT_EQ(raw.rows(kDump), dump);
  EXPECT_EQ(raw.rows("SELECT CAST(\"ID\" AS TEXT) FROM \"ログ\" WHERE \"Flg\" = 1 ORDER BY \"ID\""), marks);
  EXPECT_EQ(raw.rows("SELECT DISTINCT \"Flg\" FROM \"ログ\" ORDER BY 1"), (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(raw.one("SELECT seq FROM sqlite_sequence WHERE name = 'kel_mail'"), sequence);
  EXPECT_EQ(raw.one("SELECT type FROM sqlite_master WHERE name = 'ログ'"), "view");
  // The mails' table has exactly the columns of the template's, with its indexes and no mark.
  Raw fresh(template_file());
  EXPECT_EQ(raw.rows("SELECT name, type FROM pragma_table_info('kel_mail')"),
            fresh.rows("SELECT name, type FROM pragma_table_info('kel_mail')"));
  EXPECT_EQ(raw.rows("SELECT name FROM pragma_index_list('kel_mail') ORDER BY name"),
            fresh.rows("SELECT name FROM pragma_index_list('kel_mail') ORDER BY name"));
  EXPECT_EQ(raw.rows("SELECT type, name, sql FROM sqlite_master WHERE type IN ('view', 'trigger') ORDER BY name"),
            fresh.rows("SELECT type, name, sql FROM sqlite_master WHERE type IN ('view', 'trigger') ORDER BY name"));
}

TEST(MailLayout, StopAtAnyMomentLeavesTheEarlierLayoutWhole) {
  TempDir dir;
  const fs::path earlier = make_earlier_file(dir / "Earlier.mdb", 3000);
  std::vector<std::string> before;
  {
    Raw raw(earlier);
    before = raw.rows(kDump);
  }
  // STOP at the first call, the second, ... until a run goes through: each stopped run leaves the
  // file as it was.
  bool converted = false;
  int stops = 0;
  for (int stop_at = 0; !converted && stop_at < 1000; ++stop_at) {
    SCOPED_TRACE("STOP at call " + std::to_string(stop_at));
    const fs::path file = dir / ("Run" + std::to_string(stop_at) + ".mdb");
    fs::copy_file(earlier, file);
    {
      Database db = Database::open(file);
      int calls = 0;
      const auto outcome =
          convert_MailLayout(*db.connection(), [&](std::int64_t, std::int64_t) { return calls++ < stop_at; });
      converted = outcome == LayoutConversion::Converted;
      if (!converted) {
        ++stops;
        EXPECT_EQ(outcome, LayoutConversion::Stopped);
        EXPECT_EQ(mail_Layout(*db.connection()), MailLayout::Earlier);
        // The connection goes on with the earlier layout.
        EXPECT_EQ(db.open_record_set(u"ログ").record_count(), 2999);
      }
    }
    Raw raw(file);
    EXPECT_EQ(raw.one("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(raw.rows(kDump), before);
    EXPECT_EQ(raw.one("SELECT type FROM sqlite_master WHERE name = 'ログ'"), converted ? "view" : "table");
    EXPECT_EQ(raw.one("SELECT count(*) FROM sqlite_master WHERE name IN ('kel_mail', 'kel_mark')"),
              converted ? "2" : "0");
    fs::remove(file);
  }
  EXPECT_TRUE(converted);
  EXPECT_GE(stops, 3);  // before the transaction, in the long statement, at its end
}

// Writes through "ログ" with the sqlite3 library, each followed by what the view and the program's
// record sets then read.
TEST(MailLayout, TheViewIsWrittenLikeATableByOtherPrograms) {
  TempDir dir;
  const fs::path file = copy_template(dir / "Kel.mdb");
  Raw raw(file);
  const std::string columns = "\"差出人\", \"日時\", \"宛先\", \"ＣＣ\", \"件名\", \"内容\", \"Flg\", \"formatno\"";
  raw.exec("INSERT INTO \"ログ\" (" + columns +
           ") VALUES ('a@example.jp', '2001-02-03 04:05:06', 'b@example.jp', 'c@example.jp', '件名', '本文', 1, 3)");
  raw.exec("INSERT INTO \"ログ\" (\"ID\", \"件名\", \"Flg\") VALUES (10, 'with an id', 'true')");
  raw.exec("INSERT INTO \"ログ\" (\"件名\") VALUES ('no mark given')");
  raw.exec("INSERT INTO \"ログ\" (\"件名\", \"Flg\") VALUES ('false', 'false')");
  EXPECT_EQ(raw.rows("SELECT \"ID\", \"件名\", \"Flg\" FROM \"ログ\" ORDER BY \"ID\""),
            (std::vector<std::string>{"1|件名|1", "10|with an id|1", "11|no mark given|0", "12|false|0"}));

  // Each column changed by an UPDATE of "ログ", the others staying.
  struct Change {
    const char* column;
    const char* value;     // SQL
    const char* expected;  // as the view then reads it
  };
  const Change changes[] = {
      {"差出人", "'x@example.jp'", "x@example.jp"},
      {"日時", "'1999-12-31 23:59:59'", "1999-12-31 23:59:59"},
      {"宛先", "'y@example.jp'", "y@example.jp"},
      {"ＣＣ", "NULL", "NULL"},
      {"件名", "'新しい件名'", "新しい件名"},
      {"内容", "'新しい本文'", "新しい本文"},
      {"Flg", "0", "0"},
      {"Flg", "-1", "1"},
      {"formatno", "7", "7"},
      {"ID", "20", "20"},
  };
  std::string id = "1";
  for (const Change& change : changes) {
    SCOPED_TRACE(std::string(change.column) + " = " + change.value);
    raw.exec("DELETE FROM kel_outside_changes");
    raw.exec(std::string("UPDATE \"ログ\" SET \"") + change.column + "\" = " + change.value + " WHERE \"ID\" = " + id);
    if (std::string(change.column) == "ID") id = change.expected;
    EXPECT_EQ(raw.one(std::string("SELECT \"") + change.column + "\" FROM \"ログ\" WHERE \"ID\" = " + id),
              change.expected);
    EXPECT_EQ(raw.one("SELECT count(*) FROM \"ログ\""), "4");
    // A text changed is noted for the search; a mark alone is not.
    const bool text = std::string(change.column) != "Flg";
    EXPECT_EQ(raw.one("SELECT count(*) FROM kel_outside_changes WHERE id = " + id), text ? "1" : "0");
  }
  EXPECT_EQ(raw.one("SELECT \"Flg\" FROM \"ログ\" WHERE \"ID\" = 20"), "1");  // the mark went with the new id
  EXPECT_EQ(raw.one("SELECT count(*) FROM kel_mark WHERE id = 1"), "0");
  raw.exec("DELETE FROM \"ログ\" WHERE \"ID\" = 10");
  EXPECT_EQ(raw.one("SELECT count(*) FROM kel_mark WHERE id = 10"), "0");
  EXPECT_EQ(raw.one("SELECT count(*) FROM kel_outside_changes WHERE id = 10"), "1");

  // The program reads what the other program wrote.
  Database db = Database::open(file);
  RecordSet all = db.open_record_set(u"ログ");
  std::vector<std::string> seen;
  for (all.move_first(); all.has_current(); all.move_next())
    seen.push_back(std::to_string(all.value(u"ID").integer()) + "|" + utf8::from_utf16(all.text(u"差出人")) + "|" +
                   utf8::from_utf16(all.text(u"日時")) + "|" + utf8::from_utf16(all.text(u"宛先")) + "|" +
                   utf8::from_utf16(all.text(u"ＣＣ")) + "|" + utf8::from_utf16(all.text(u"件名")) + "|" +
                   utf8::from_utf16(all.text(u"内容")) + "|" + (all.value(u"Flg").boolean() ? "1" : "0") + "|" +
                   utf8::from_utf16(all.text(u"formatno")));
  EXPECT_EQ(seen,
            (std::vector<std::string>{"11|||||no mark given||0|", "12|||||false||0|",
                                      "20|x@example.jp|1999/12/31 23:59:59|y@example.jp||新しい件名|新しい本文|1|7"}));
  all.set_filter(u"[Flg] = true");
  RecordSet hits = all.open_record_set();
  ASSERT_EQ(hits.record_count(), 1);
  EXPECT_EQ(hits.value(u"ID").integer(), 20);

  // A mail put in another's place takes none of its mark; a refused insert changes nothing.
  raw.exec("INSERT OR REPLACE INTO \"ログ\" (\"ID\", \"件名\", \"Flg\") VALUES (20, 'replaced', 0)");
  EXPECT_EQ(raw.one("SELECT \"件名\" || '|' || \"Flg\" FROM \"ログ\" WHERE \"ID\" = 20"), "replaced|0");
  raw.exec("UPDATE \"ログ\" SET \"Flg\" = 1 WHERE \"ID\" = 20");
  EXPECT_EQ(raw.try_exec("INSERT INTO \"ログ\" (\"ID\", \"件名\") VALUES (20, 'twice')") & 0xFF, SQLITE_CONSTRAINT);
  EXPECT_EQ(raw.one("SELECT \"件名\" || '|' || \"Flg\" FROM \"ログ\" WHERE \"ID\" = 20"), "replaced|1");
}

// The program writes the base tables itself: a mark set and cleared through a record set lands in
// kel_mark (only where it changes), copying a marked mail copies its mark, deleting a mail drops its
// mark, and nothing of it is taken for a change by another program.
TEST(MailLayout, TheProgramWritesTheMarksTableDirectly) {
  TempDir dir;
  const fs::path file = copy_template(dir / "Kel.mdb");
  {
    Database db = Database::open(file);
    RecordSet set = db.open_record_set(u"ログ", RecordSetType::Table);
    add_mail(set, {u"a@example.jp", u"2001/02/03 4:05:06", u"", u"", u"one", u"body", true});
    add_mail(set, {u"b@example.jp", u"2001/02/03 4:05:07", u"", u"", u"two", u"body", false});
    RecordSet view = db.open_record_set(u"ログ");
    view.move_last();
    view.edit();
    view.set_value(u"Flg", Value(true));
    view.update();
    view.move_first();
    view.edit();
    view.set_value(u"件名", Value(u"one again"));
    view.update();
    view.move_first();
    view.delete_current();
  }
  Raw raw(file);
  EXPECT_EQ(raw.rows("SELECT id FROM kel_mark"), (std::vector<std::string>{"2"}));
  EXPECT_EQ(raw.rows("SELECT \"ID\", \"件名\", \"Flg\" FROM \"ログ\""), (std::vector<std::string>{"2|two|1"}));
  EXPECT_EQ(raw.one("SELECT count(*) FROM kel_outside_changes"), "0");
}

// The mark as a field of "ログ" in every way a record set uses a field, on both layouts alike:
// filter, find, sort in both directions.
TEST(MailLayout, TheMarkFiltersFindsAndSortsOnBothLayouts) {
  TempDir dir;
  std::vector<std::vector<std::int64_t>> seen;
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "earlier layout" : "split layout");
    const fs::path file = dir / (earlier ? "Earlier.mdb" : "Split.mdb");
    if (earlier)
      kel::test::make_earlier_layout_file(file);
    else
      copy_template(file);
    Database db = Database::open(file);
    {
      RecordSet set = db.open_record_set(u"ログ", RecordSetType::Table);
      for (int i = 1; i <= 9; ++i)
        add_mail(set, {u"a", u"2001/02/0" + utf8::to_utf16(std::to_string(i)), u"", u"", u"s", u"b", i % 3 == 1});
    }
    RecordSet base = db.open_record_set(u"ログ");
    std::vector<std::int64_t> ids;
    auto read = [&](RecordSet set) {
      for (set.move_first(); set.has_current(); set.move_next()) ids.push_back(set.value(u"ID").integer());
      ids.push_back(0);
    };
    base.set_filter(u"[Flg] = true");
    read(base.open_record_set());
    base.set_filter(u"[Flg] = false AND [差出人] = 'a'");
    read(base.open_record_set());
    base.set_filter(u"");
    for (const char16_t* sort : {u"[Flg] Desc", u"[Flg] Asc", u"[Flg] Desc, [日時] Desc"}) {
      base.set_sort(sort);
      read(base.open_record_set());
    }
    RecordSet all = db.open_record_set(u"ログ");
    all.find_first(u"[Flg] = true");
    ids.push_back(all.value(u"ID").integer());
    all.find_next(u"[Flg] = true");
    ids.push_back(all.value(u"ID").integer());
    seen.push_back(ids);
  }
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], (std::vector<std::int64_t>{1, 4, 7, 0, 2, 3, 5, 6, 8, 9, 0, 1, 4, 7, 2, 3, 5, 6, 8, 9, 0, 2,
                                                3, 5, 6, 8, 9, 1, 4, 7, 0, 7, 4, 1, 9, 8, 6, 5, 3, 2, 0, 1, 4}));
}

}  // namespace
}  // namespace kel::db::test
