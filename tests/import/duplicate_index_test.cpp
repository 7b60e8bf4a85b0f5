// The duplicate check with the run's memory of dates that hold many mails: the same answers as
// the walk over the stored mails, within one run and across runs, after mails went or another
// program wrote, and with the memory limited.

#include "import/duplicate_index.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/progress.h"
#include "db/connection.h"
#include "db/database.h"
#include "db/mail_layout.h"
#include "earlier_layout.h"
#include "import/log_split.h"
#include "import/mail_store.h"
#include "log_table_fixture.h"

namespace kel {
namespace {

constexpr const char16_t* kDate = u"1999/03/05 9:5:07";

using testing::criteria;
std::u16string number(int n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

class DuplicateIndexTest : public testing::LogTableTest {
 protected:
  // Enough other mails of the date that the check remembers it instead of walking.
  void crowd(const std::u16string& date) {
    for (int i = 0; i < 2 * DuplicateIndex::kWalkRows; ++i) store(date, u"other " + number(i), u"o", u"o");
  }
};

// Each case is decided by the walk alone, then by the check with memory twice (the first call
// remembers the date, the second answers from memory): all three agree with the expected answer.
TEST_F(DuplicateIndexTest, MemoryGivesTheWalksAnswers) {
  crowd(kDate);
  store(kDate, u"Hello", u"a <a@x>", u"b <b@x>");
  store(kDate, u"null sender", u"", u"r");
  store(kDate, u"It''s", u"q", u"r");
  store(kDate, std::u16string(300, u'x'), u"long", u"r");  // stored cut to 255
  crowd(u"");
  store(u"", u"undated", u"s", u"r");
  store(u"", u"", u"", u"");
  struct Case {
    const char* name;
    MailCriteria c;
    int expected;
  } cases[] = {
      {"same everything", criteria(kDate, u"Hello", u"a <a@x>", u"b <b@x>"), 0},
      {"same date written with zeros", criteria(u"1999/03/05 09:05:07", u"Hello", u"a <a@x>", u"b <b@x>"), 0},
      {"same date as 1999/3/5", criteria(u"1999/3/5 9:05:07", u"Hello", u"a <a@x>", u"b <b@x>"), 0},
      {"subject differs in one character", criteria(kDate, u"Hellp", u"a <a@x>", u"b <b@x>"), 1},
      {"subject differs in letter case", criteria(kDate, u"hello", u"a <a@x>", u"b <b@x>"), 1},
      {"subject in full-width letters", criteria(kDate, u"Ｈｅｌｌｏ", u"a <a@x>", u"b <b@x>"), 1},
      {"sender differs", criteria(kDate, u"Hello", u"c <c@x>", u"b <b@x>"), 1},
      {"recipient differs", criteria(kDate, u"Hello", u"a <a@x>", u"c <c@x>"), 1},
      {"recipient with a trailing blank", criteria(kDate, u"Hello", u"a <a@x>", u"b <b@x> "), 1},
      {"one second later", criteria(u"1999/03/05 9:5:08", u"Hello", u"a <a@x>", u"b <b@x>"), 1},
      {"only the subject", criteria(kDate, u"Hello", u"", u""), 0},
      {"only the sender", criteria(kDate, u"", u"a <a@x>", u""), 0},
      {"subject and an unknown sender", criteria(kDate, u"Hello", u"z", u""), 1},
      {"no criteria but the date", criteria(kDate, u"", u"", u""), 0},
      {"null stored sender matches any sender", criteria(kDate, u"null sender", u"anyone", u"r"), 0},
      {"null stored sender, recipient differs", criteria(kDate, u"null sender", u"anyone", u"x"), 1},
      {"quote doubled as stored", criteria(kDate, u"It''s", u"q", u"r"), 0},
      {"quote not doubled", criteria(kDate, u"It's", u"q", u"r"), 1},
      {"long subject compared cut", criteria(kDate, std::u16string(300, u'x') + u"y", u"long", u"r"), 0},
      {"undated, same", criteria(u"", u"undated", u"s", u"r"), 0},
      {"undated, sender empty against a stored sender", criteria(u"", u"undated", u"", u"r"), 1},
      {"undated, nothing against the empty mail", criteria(u"", u"", u"", u""), 0},
      {"undated, a subject against the empty mail", criteria(u"", u"x", u"", u""), 1},
      {"undated, a dated mail's subject", criteria(u"", u"Hello", u"a <a@x>", u"b <b@x>"), 1},
  };
  DuplicateIndex index;
  for (const Case& c : cases) {
    EXPECT_EQ(check_Duplicate(log_, c.c), c.expected) << c.name << " (walk)";
    EXPECT_EQ(check_Duplicate(log_, c.c, &index), c.expected) << c.name << " (remembering)";
    EXPECT_EQ(check_Duplicate(log_, c.c, &index), c.expected) << c.name << " (from memory)";
  }
  // The dates were remembered, not walked: one table per set of empty criteria in use.
  EXPECT_GE(index.entries(), static_cast<std::size_t>(4 * DuplicateIndex::kWalkRows));
}

// A run of mails of one date, every third one a copy of an earlier one, then a second run of
// the same mails and some new ones into the same file: each mail is decided as a set of what was
// stored says, with the date's mails and the undated ones alike.
void import_TwoRunsOfOneDate(db::RecordSet& log) {
  RuleTable rules{};
  rules[0] = {u"件名", u"Subject: ", u"NeXtItEm"};
  rules[1] = {u"日時", u"Date: ", u"NeXtItEm"};
  rules[2] = {u"差出人", u"From: ", u"NeXtItEm"};
  rules[3] = {u"内容", u"\r\n\r\n", u"EOF"};
  std::size_t total = 0;
  for (const std::u16string date : {u"Date: Fri, 05 Mar 1999 09:05:07 +0900\r\n", u""}) {
    auto mail = [&](int n) {
      return u"Subject: mail " + number(n) + u"\r\n" + date + u"From: s" + number(n % 7) + u"\r\n\r\nbody\r\n";
    };
    testing::ScriptedUi ui;
    std::set<int> stored;
    auto run = [&](int from, int to) {
      DuplicateIndex index;
      for (int i = from; i < to; ++i) {
        const int n = i % 3 == 2 ? i / 2 : i;  // a copy of an earlier mail
        const int result = store_LogCut(log, rules, cut_LogText(rules, mail(n)), i, 1, ui, nullptr, nullptr, &index);
        EXPECT_EQ(result, stored.count(n) != 0 ? 0 : 1) << "mail " << n;
        stored.insert(n);
      }
      EXPECT_GT(index.entries(), 0u);
    };
    run(0, 300);
    run(0, 450);
    EXPECT_TRUE(ui.questions.empty());
    total += stored.size();
  }
  EXPECT_EQ(log.record_count(), static_cast<std::int64_t>(total));
}

TEST_F(DuplicateIndexTest, ManyMailsOfOneDateInOneRunAndAcrossRuns) { import_TwoRunsOfOneDate(log_); }

// The same in a file of the earlier layout, whose "ログ" is the mails' table itself.
TEST(DuplicateIndexEarlierLayout, ManyMailsOfOneDateInOneRunAndAcrossRuns) {
  testing::TempFolder folder;
  const std::filesystem::path file = kel::test::make_earlier_layout_file(folder.path() / "earlier.mdb");
  db::Database database = db::Database::open(file);
  ASSERT_EQ(db::mail_Layout(*database.connection()), db::MailLayout::Earlier);
  db::RecordSet log = database.open_record_set(u"ログ", db::RecordSetType::Table);
  log.set_index(u"日時");
  import_TwoRunsOfOneDate(log);
  log.close();
  database.close();
}

// A remembered mail that is deleted (taken back) or whose batch is rolled back is no longer found;
// one that another program stores is found although the run did not store it.
TEST_F(DuplicateIndexTest, MemoryFollowsMailsThatGoAndMailsThatOthersStore) {
  crowd(kDate);
  store(kDate, u"Hello", u"a", u"b");
  DuplicateIndex index;
  const MailCriteria hello = criteria(kDate, u"Hello", u"a", u"b");
  ASSERT_EQ(check_Duplicate(log_, hello, &index), 0);
  ASSERT_GT(index.entries(), 0u);
  log_.go_to(log_.last_modified());
  log_.delete_current();
  EXPECT_EQ(check_Duplicate(log_, hello, &index), 1);

  // A mail stored and noted in a batch that is then rolled back.
  const MailCriteria later = criteria(kDate, u"rolled back", u"a", u"b");
  db_.begin_transaction();
  ASSERT_EQ(check_Duplicate(log_, later, &index), 1);
  store(kDate, u"rolled back", u"a", u"b");
  index.note_Stored(log_);
  ASSERT_EQ(check_Duplicate(log_, later, &index), 0);
  db_.rollback();
  EXPECT_EQ(check_Duplicate(log_, later, &index), 1);

  const MailCriteria other = criteria(kDate, u"from another program", u"a", u"b");
  EXPECT_EQ(check_Duplicate(log_, other, &index), 1);
  {
    db::Database second = db::Database::open(file_);
    db::RecordSet set = second.open_record_set(u"ログ", db::RecordSetType::Table);
    set.add_new();
    set.set_value(u"日時", db::Value(std::u16string(kDate)));
    set.set_value(u"件名", db::Value(u"from another program"));
    set.set_value(u"差出人", db::Value(u"a"));
    set.set_value(u"宛先", db::Value(u"b"));
    set.update();
    set.close();
    second.close();
  }
  EXPECT_EQ(check_Duplicate(log_, other, &index), 0);
}

// With room for fewer mails than two dates hold, the older date's memory goes and comes back;
// the answers stay right.
TEST_F(DuplicateIndexTest, LimitedMemoryKeepsTheAnswers) {
  const std::u16string second_date = u"2001/01/01 1:1:01";
  crowd(kDate);
  crowd(second_date);
  store(kDate, u"first", u"a", u"b");
  store(second_date, u"second", u"a", u"b");
  DuplicateIndex index(3 * DuplicateIndex::kWalkRows);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(check_Duplicate(log_, criteria(kDate, u"first", u"a", u"b"), &index), 0);
    EXPECT_EQ(check_Duplicate(log_, criteria(second_date, u"second", u"a", u"b"), &index), 0);
    EXPECT_EQ(check_Duplicate(log_, criteria(kDate, u"second", u"a", u"b"), &index), 1);
    EXPECT_LE(index.entries(), static_cast<std::size_t>(3 * DuplicateIndex::kWalkRows));
  }
}

}  // namespace
}  // namespace kel
