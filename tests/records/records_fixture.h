/*
 * Fills data files with mails for the record tests and reads them back. add_test_mails writes
 * TestMail rows and closes the file, OpenFile opens such a file with one record set made from
 * another, and column returns one field of the stored mails.
 */
#pragma once
// Data files with a few mails for the record-command tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/database.h"
#include "db/record_set.h"
#include "import_test_support.h"

namespace kel::testing {

struct TestMail {
  std::u16string date, subject, sender, recipient, cc, body;
};

inline void add_test_mails(const fs::path& file, const std::vector<TestMail>& mails) {
  db::Database database = db::Database::open(file);
  db::RecordSet set = database.open_record_set(u"ログ", db::RecordSetType::Table);
  for (const TestMail& m : mails) {
    set.add_new();
    auto put = [&](std::u16string_view field, const std::u16string& value) {
      // An empty text is not written, so that field stays as a new record starts out.
      if (!value.empty()) set.set_value(field, db::Value(value));
    };
    put(u"日時", m.date);
    put(u"件名", m.subject);
    put(u"差出人", m.sender);
    put(u"宛先", m.recipient);
    put(u"ＣＣ", m.cc);
    put(u"内容", m.body);
    set.set_value(u"formatno", db::Value(3));
    set.update();
  }
  database.close();
}

// The dates run 1998, 2000, 1999, so ordering by date has to move records. Only the first mail has
// a ＣＣ.
inline std::vector<TestMail> three_mails() {
  return {{u"1998/07/15 10:20:30", u"会議", u"山田", u"佐藤", u"高橋", u"本文一"},
          {u"2000/02/29 8:00:00", u"見積", u"鈴木", u"山田", u"", u"本文二"},
          {u"1999/12/31", u"年末", u"伊藤", u"鈴木", u"", u"本文三"}};
}

// The open data file with its base set, as the browser holds it.
class OpenFile {
 public:
  explicit OpenFile(const fs::path& file) : database(db::Database::open(file)) {
    base = database.open_record_set(u"ログ");
    view = base.open_record_set();
  }
  // Declared first and so destroyed last, after both sets opened from it.
  db::Database database;
  db::RecordSet base;
  db::RecordSet view;
};

// Answers for three field names; another name gives an empty list.
inline std::vector<std::u16string> column(const fs::path& file, std::u16string_view field) {
  std::vector<std::u16string> values;
  for (const StoredMail& m : stored_mails(file)) {
    if (field == u"日時") values.push_back(m.date);
    if (field == u"件名") values.push_back(m.subject);
    if (field == u"ＣＣ") values.push_back(m.cc);
  }
  return values;
}

}  // namespace kel::testing
