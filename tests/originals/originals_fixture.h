/*
 * Gives each test a new data file and an empty transfer folder, runs real imports into that file
 * and reads back what they stored. A test first writes mails to the transfer folder or to an mbox,
 * then calls an import helper, then checks the rows. The helpers that take a path open the
 * database themselves and let go of it before they return, so a check sees what reached the file
 * and not the state of an import still open.
 */
#pragma once
// A data file, a transfer folder and the runs the tests of kept originals need: import from the
// folder or an mbox, and the originals as the table holds them.

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "core/progress.h"
#include "db/connection.h"
#include "db/database.h"
#include "db/original_table.h"
#include "import/import_driver.h"
#include "import/mail_source.h"
#include "import/source_import.h"
#include "import_test_support.h"
#include "originals/kept_original.h"

namespace kel::testing {

// Subject and body go in unchanged, with LF line ends, so a test can call this again with the same
// arguments to get the exact bytes it expects back.
inline std::string mime_mail(const std::string& subject, const std::string& body = "body\n",
                             const std::string& date = "Fri, 05 Mar 1999 09:05:07 +0900") {
  return "From: Taro <taro@example.jp>\nTo: hanako@example.jp\nSubject: " + subject + "\nDate: " + date +
         "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n\n" + body;
}

class OriginalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This global outlives the fixture object, so it is zeroed before and after each test to keep
    // a value from leaking into the next one.
    stopFlag = 0;
    transfer_ = folder_.path() / "transfer";
    fs::create_directory(transfer_);
    data_ = make_data_file(folder_.path(), "Kel.mdb");
  }
  void TearDown() override { stopFlag = 0; }

  // The source is always transfer_, but the target may be another data file, as when exported
  // mails are read into a second one.
  ImportCounts import_folder(const fs::path& data, ImportOptions options = {}) {
    db::Database db = db::Database::open(data);
    db::RecordSet formats = db.open_record_set(u"format");
    db::RecordSet names = db.open_record_set(u"名称");
    ScriptedUi ui;
    RecordingView view;
    ProgressBar bar(view);
    const ImportCounts counts = import_Logs(bar, ui, db, formats, names, transfer_, options);
    // The record sets are closed before the database they were opened from.
    formats.close();
    names.close();
    db.close();
    return counts;
  }
  ImportCounts import_folder() { return import_folder(data_); }

  ImportCounts import_mbox(const fs::path& data, const fs::path& mbox, ImportOptions options = {}) {
    db::Database db = db::Database::open(data);
    db::RecordSet formats = db.open_record_set(u"format");
    db::RecordSet names = db.open_record_set(u"名称");
    ScriptedUi ui;
    RecordingView view;
    ProgressBar bar(view);
    // The one real difference from the folder import: messages come from this reader through
    // import_Source.
    MboxReader reader(mbox);
    const ImportCounts counts = import_Source(bar, ui, db, formats, names, reader, options);
    formats.close();
    names.close();
    db.close();
    return counts;
  }

  // Record ID -> subject, in ID order.
  static std::map<std::int64_t, std::u16string> subjects(db::Database& db) {
    std::map<std::int64_t, std::u16string> out;
    db::RecordSet set = db.open_record_set(u"ログ");
    for (set.move_first(); !set.eof(); set.move_next()) out[set.value(u"ID").integer()] = set.text(u"件名");
    return out;
  }

  // Record ID -> original bytes, for every row of the originals' table (orphans included).
  static std::map<std::int64_t, std::string> originals_of(const fs::path& data) {
    db::Database db = db::Database::open(data);
    std::map<std::int64_t, std::string> out;
    db::Connection& c = *db.connection();
    // A file without the table gives an empty map, the same as a table with no rows.
    if (!db::has_OriginalTable(c)) return out;
    // The IDs are gathered first, so that the statement is finished before load_Original uses the
    // same database.
    std::vector<std::int64_t> ids;
    {
      db::Statement s = c.prepare("SELECT ID FROM kel_original ORDER BY ID");
      while (s.step()) ids.push_back(s.column_int64(0));
    }
    for (std::int64_t id : ids) {
      const originals::OriginalResult r = originals::load_Original(db, id);
      // EXPECT, because ASSERT can't be used in a function that returns a value. A row that fails
      // is reported and still gets its entry in the map.
      EXPECT_EQ(r.status, originals::OriginalStatus::Ok) << id;
      out[id] = r.bytes;
    }
    db.close();
    return out;
  }

  // Gives the first column of the first row, or -1 when the query yields no row, which a count(*)
  // can't be mistaken for.
  static std::int64_t count_sql(const fs::path& data, const std::string& sql) {
    db::Database db = db::Database::open(data);
    db::Statement s = db.connection()->prepare(sql);
    const std::int64_t n = s.step() ? s.column_int64(0) : -1;
    return n;
  }

  // Declared first and so destroyed last; both paths below lie inside it and are empty until SetUp
  // fills them.
  TempFolder folder_;
  fs::path transfer_;
  fs::path data_;
};

}  // namespace kel::testing
