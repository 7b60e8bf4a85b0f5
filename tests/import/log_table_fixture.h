#pragma once
// A fresh data file with "ログ" open as a table on the index 日時, as the import opens it, and the
// helpers that store mails and build the duplicate criteria of the tests of the check and store.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/progress.h"
#include "db/database.h"
#include "import/log_split.h"
#include "import/mail_store.h"
#include "import_test_support.h"

namespace kel::testing {

inline MailCriteria criteria(const std::u16string& date, const std::u16string& subject, const std::u16string& sender,
                             const std::u16string& recipient) {
  MailCriteria c;
  c[MailCriteria::kDate] = date;
  c[MailCriteria::kSubject] = subject;
  c[MailCriteria::kSender] = sender;
  c[MailCriteria::kRecipient] = recipient;
  return c;
}

class LogTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = make_data_file(folder_.path());
    db_ = db::Database::open(file_);
    log_ = db_.open_record_set(u"ログ", db::RecordSetType::Table);
    log_.set_index(u"日時");
    stopFlag = 0;
  }
  void TearDown() override {
    stopFlag = 0;
    log_.close();
    db_.close();
  }

  // Stores a mail with the given fields (empty = not set).
  void store(const std::u16string& date, const std::u16string& subject, const std::u16string& sender,
             const std::u16string& recipient) {
    RuleTable rules{};
    FieldValues values{};
    rules[0].name = u"日時", values[0] = date;
    rules[1].name = u"件名", values[1] = subject;
    rules[2].name = u"差出人", values[2] = sender;
    rules[3].name = u"宛先", values[3] = recipient;
    ASSERT_EQ(add_LogRecord(log_, rules, 1, values), 1);
  }

  TempFolder folder_;
  std::filesystem::path file_;
  db::Database db_;
  db::RecordSet log_;
};

}  // namespace kel::testing
