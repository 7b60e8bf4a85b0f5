/*
 * Checks which verdict, message and error number test_data_file gives for a path, and that foreign
 * files keep their bytes. The cases are built on disk first: make_database empties a copy of the
 * template and runs a small schema script in it, while other files get plain text, nothing at all
 * or a Jet header. One loop then tests every case against its expected verdict. A second test does
 * the same with real legacy files and runs only where that corpus is present.
 */
#include <gtest/gtest.h>

#include "db/data_file.h"
#include "db/messages.h"
#include "earlier_layout.h"
#include "test_support.h"

namespace kel::db::test {
namespace {

// A database with the given schema script.
fs::path make_database(const TempDir& dir, const std::string& name, const std::string& script) {
  fs::path path = dir / name;
  copy_template(dir / "empty.seed");  // any database file to start from
  fs::rename(dir / "empty.seed", path);
  Database db = Database::open(path);
  // The template has "ログ" as a view, so DROP VIEW is needed here; DROP TABLE would fail on it.
  // View and tables must go before the script runs, since scripts create objects of the same
  // names, and a CREATE of a name still taken fails.
  db.execute("DROP VIEW \"ログ\"");
  for (const char* table : {"kel_mail", "kel_mark", "kel_outside_changes", "format", "名称"})
    db.execute(std::string("DROP TABLE \"") + table + "\"");
  db.execute(script);
  return path;
}

TEST(DataFileTest, AcceptsTheTemplateAndRefusesWhatIsNotADataFile) {
  TempDir dir;
  // The two tables needed beside "ログ". Appending them to a script leaves "ログ" and what it reads
  // from as the only possible reason for a refusal; the cases for a missing format or 名称 table
  // write out just one of them.
  const std::string tables_ok = "CREATE TABLE format(id INTEGER); CREATE TABLE 名称(id INTEGER, 名称 TEXT);";
  struct Row {
    std::string what;
    fs::path path;
    DataFileVerdict verdict;
  };
  write_bytes(dir / "mail.mdb", "From: someone\r\nSubject: not a database\r\n\r\nbody\r\n");
  // SQLite takes a zero-length file for a valid empty database, so a successful open alone does
  // not tell it from a data file.
  write_bytes(dir / "empty.mdb", "");
  write_bytes(dir / "jet4.mdb", jet_header(1));
  write_bytes(dir / "jet3.mdb", jet_header(0));
  // The initializers run in order and create the files as they go, so each make_database call has
  // renamed its "empty.seed" away before the next one copies it anew. NotADataFile is expected
  // only where all the tables are there and "ログ" merely lacks 差出人; a missing table, a foreign
  // format or no file at all gives CannotOpen.
  const Row rows[] = {
      {"template copy", copy_template(dir / "new.mdb"), DataFileVerdict::Accepted},
      {"the earlier layout", kel::test::make_earlier_layout_file(dir / "earlier.mdb"), DataFileVerdict::Accepted},
      {"the view ログ over the mails and marks",
       make_database(dir, "view.mdb",
                     "CREATE TABLE kel_mail(ID INTEGER PRIMARY KEY, 差出人 TEXT); CREATE TABLE kel_mark(id INTEGER "
                     "PRIMARY KEY); CREATE VIEW ログ(ID, 差出人, Flg) AS SELECT ID, 差出人, 0 FROM kel_mail;" +
                         tables_ok),
       DataFileVerdict::Accepted},
      {"the view ログ without 差出人",
       make_database(dir, "viewnosender.mdb",
                     "CREATE TABLE kel_mail(ID INTEGER PRIMARY KEY, 宛先 TEXT); CREATE TABLE kel_mark(id INTEGER "
                     "PRIMARY KEY); CREATE VIEW ログ(ID, 宛先, Flg) AS SELECT ID, 宛先, 0 FROM kel_mail;" +
                         tables_ok),
       DataFileVerdict::NotADataFile},
      {"the view ログ without the marks table",
       make_database(dir, "viewnomarks.mdb",
                     "CREATE TABLE kel_mail(ID INTEGER PRIMARY KEY, 差出人 TEXT); CREATE VIEW ログ(ID, 差出人) AS "
                     "SELECT ID, 差出人 FROM kel_mail;" +
                         tables_ok),
       DataFileVerdict::CannotOpen},
      {"a view ログ over another table",
       make_database(dir, "otherview.mdb",
                     "CREATE TABLE other(ID INTEGER PRIMARY KEY, 差出人 TEXT); CREATE TABLE kel_mark(id INTEGER "
                     "PRIMARY KEY); CREATE VIEW ログ AS SELECT * FROM other;" +
                         tables_ok),
       DataFileVerdict::CannotOpen},
      {"sender in another letter case",
       make_database(dir, "case.mdb", "CREATE TABLE ログ(ID INTEGER PRIMARY KEY, 差出人 TEXT);" + tables_ok),
       DataFileVerdict::Accepted},
      {"ログ without 差出人",
       make_database(dir, "nosender.mdb", "CREATE TABLE ログ(ID INTEGER PRIMARY KEY, 宛先 TEXT);" + tables_ok),
       DataFileVerdict::NotADataFile},
      {"no format table",
       make_database(dir, "noformat.mdb",
                     "CREATE TABLE ログ(ID INTEGER PRIMARY KEY, 差出人 TEXT); CREATE TABLE 名称(id INTEGER);"),
       DataFileVerdict::CannotOpen},
      {"no 名称 table",
       make_database(dir, "nonames.mdb",
                     "CREATE TABLE ログ(ID INTEGER PRIMARY KEY, 差出人 TEXT); CREATE TABLE format(id INTEGER);"),
       DataFileVerdict::CannotOpen},
      {"no ログ table", make_database(dir, "nolog.mdb", tables_ok), DataFileVerdict::CannotOpen},
      {"a mail file", dir / "mail.mdb", DataFileVerdict::CannotOpen},
      {"an empty file", dir / "empty.mdb", DataFileVerdict::CannotOpen},
      {"missing", dir / "missing.mdb", DataFileVerdict::CannotOpen},
      {"Jet 4 header", dir / "jet4.mdb", DataFileVerdict::CannotOpen},
      {"Jet 3 header", dir / "jet3.mdb", DataFileVerdict::CannotOpen},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The path to show is passed apart from the path to open, and both refusal messages must begin
    // with it.
    const std::u16string shown = utf8::to_utf16(row.path.string());
    DataFileTest test = test_data_file(row.path, shown);
    EXPECT_EQ(test.verdict, row.verdict);
    // Chosen by the expected verdict, not the returned one, so a wrong verdict also shows up as a
    // wrong message.
    switch (row.verdict) {
      case DataFileVerdict::Accepted:
        EXPECT_EQ(test.message, u"");
        break;
      case DataFileVerdict::NotADataFile:
        EXPECT_EQ(test.message, shown + u"　はＫｅｌＫｅｌファイルではありません。\r確認して下さい。");
        break;
      case DataFileVerdict::CannotOpen:
        EXPECT_EQ(test.message, shown + u"　を開くことができません。\r確認して下さい。");
        // Only "not 0" is asked for, as the causes differ from row to row: a missing file, a
        // foreign format, a missing table.
        EXPECT_NE(test.error_number, 0);
        break;
    }
  }
  // The foreign files are read, never written.
  EXPECT_EQ(read_bytes(dir / "empty.mdb"), "");
  EXPECT_EQ(read_bytes(dir / "jet4.mdb"), jet_header(1));
}

TEST(DataFileTest, RefusesRealLegacyDatabaseFiles) {
  KEL_SKIP_WITHOUT_CORPUS("the data-file test on real legacy .mdb files");
  for (const char* name : {"sample_jet4.mdb", "nwind.mdb", "test_data_V2003_testUnicodeCompV2003.mdb"}) {
    SCOPED_TRACE(name);
    const fs::path path = jet_corpus() / name;
    // A missing file would also give CannotOpen with an error number, so without this check a gap
    // in the corpus would pass for a refusal.
    ASSERT_TRUE(fs::exists(path));
    // Taken before the test so that the comparison at the end covers the whole content, byte for
    // byte.
    const std::string before = read_bytes(path);
    DataFileTest test = test_data_file(path, utf8::to_utf16(path.string()));
    EXPECT_EQ(test.verdict, DataFileVerdict::CannotOpen);
    EXPECT_NE(test.error_number, 0);
    EXPECT_EQ(read_bytes(path), before);
  }
}

}  // namespace
}  // namespace kel::db::test
