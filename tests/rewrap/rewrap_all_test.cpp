/*
 * Runs the bulk rewrap on data files copied from a template. Each test fills a file through a
 * table set, reopens it and hands a working set to rewrap_Bodies, whose callback receives the
 * running count and decides whether to go on. The bodies are then read back through a newly opened
 * record set, not the working one.
 */
#include "rewrap/rewrap_all.h"

#include <gtest/gtest.h>

#include "db/test_support.h"
#include "text/rewrap.h"

namespace kel {
namespace {

using db::test::TempDir;

TEST(RewrapAll, EveryBodyOfTheViewIsRewrappedAndStored) {
  TempDir dir;
  const auto path = db::test::copy_template(dir / "a.mdb");
  std::vector<std::u16string> bodies = {u"あいうえおかきくけこ", u"", u"短い", u"これは\r\nテストです。\r\n次の行",
                                        u"a b\tc　d "};
  {
    db::Database database = db::Database::open(path);
    db::RecordSet table = database.open_record_set(u"ログ", db::RecordSetType::Table);
    for (std::size_t i = 0; i < bodies.size(); ++i)
      db::test::add_mail(table, {u"s", u"", u"", u"", u"件名", bodies[i]});
    db::test::add_mail(table, {u"no body", u"", u"", u"", u"件名", u""});
  }
  db::Database database = db::Database::open(path);
  db::RecordSet working = database.open_record_set(u"ログ");
  std::vector<std::int64_t> seen;
  // The callback is expected once per record, with counts 1 to 6: the five bodies plus the extra
  // record. Records without text are counted as done too.
  const BulkRewrapCounts counts = rewrap_Bodies(
      database, working, 4, kRewrapCutBlanks,
      [&](std::int64_t done) {
        seen.push_back(done);
        return true;
      },
      2);
  EXPECT_EQ(counts.done, 6);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(counts.stopped);
  db::RecordSet check = database.open_record_set(u"ログ");
  std::size_t i = 0;
  for (check.move_first(); !check.eof(); check.move_next(), ++i) {
    const db::Value body = check.value(u"内容");
    // Index 5 is the extra record, past the end of bodies, so the size has to be tested before
    // bodies[i] is read.
    if (i >= bodies.size() || bodies[i].empty()) {
      EXPECT_TRUE(body.is_null()) << i;  // no body stays no body
    } else {
      EXPECT_EQ(body.to_text(), mojisuu_henkan_sub(bodies[i], 4, kRewrapCutBlanks)) << i;
    }
  }
  EXPECT_EQ(rewrapAll_Question(1234, 38), u"1234 件のデータを 38 で改行します。よろしいですか？");
}

TEST(RewrapAll, StopKeepsWhatIsDone) {
  TempDir dir;
  const auto path = db::test::copy_template(dir / "a.mdb");
  {
    db::Database database = db::Database::open(path);
    db::RecordSet table = database.open_record_set(u"ログ", db::RecordSetType::Table);
    for (int i = 0; i < 10; ++i) db::test::add_mail(table, {u"s", u"", u"", u"", u"件名", u"あいうえおかきくけこ"});
  }
  db::Database database = db::Database::open(path);
  db::RecordSet working = database.open_record_set(u"ログ");
  // The callback returns true for 1 and 2 and false for 3; the third body is already done by then
  // and stays counted.
  const BulkRewrapCounts counts = rewrap_Bodies(
      database, working, 4, kRewrapPlain, [](std::int64_t done) { return done < 3; }, 2);
  EXPECT_TRUE(counts.stopped);
  EXPECT_EQ(counts.done, 3);
  // Opening the path a second time shows what reached the file, not just what the first Database
  // sees.
  db::Database reopened = db::Database::open(path);
  db::RecordSet check = reopened.open_record_set(u"ログ");
  int rewrapped = 0;
  for (check.move_first(); !check.eof(); check.move_next()) {
    rewrapped += check.value(u"内容").to_text() == u"あいうえ\r\nおかきく\r\nけこ" ? 1 : 0;
  }
  EXPECT_EQ(rewrapped, 3);
}

}  // namespace
}  // namespace kel
