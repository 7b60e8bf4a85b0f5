/*
 * Runs the bulk re-wrap of mail bodies on data files made from a template and compares the stored
 * bodies with those of the single-body function, of a clean run or with fixed text. The callback
 * receives the number of records done so far and ends the run by returning false. Work is written
 * in batches whose size is the last argument, kept small here so that interruptions fall inside a
 * batch. An interrupted run leaves the table kel_rewrap_run in the file; a later run with the same
 * settings continues from it, and a finished run removes it.
 */
#include "rewrap/rewrap_all.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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
    // A sixth mail beyond the end of bodies, which is why the check loop tests i against
    // bodies.size() before it indexes.
    db::test::add_mail(table, {u"no body", u"", u"", u"", u"件名", u""});
  }
  db::Database database = db::Database::open(path);
  db::RecordSet working = database.open_record_set(u"ログ");
  std::vector<std::int64_t> seen;
  const BulkRewrapCounts counts = rewrap_Bodies(
      database, working, 4, kRewrapCutBlanks,
      [&](std::int64_t done) {
        seen.push_back(done);
        return true;
      },
      2);
  // Records without a body count as done too: five bodies, one of them empty, plus the extra mail.
  // The callback runs once per record, not once per batch of 2.
  EXPECT_EQ(counts.done, 6);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(counts.stopped);
  db::RecordSet check = database.open_record_set(u"ログ");
  std::size_t i = 0;
  // The view returns the mails in the order they were added, so i pairs each record with its
  // source body.
  for (check.move_first(); !check.eof(); check.move_next(), ++i) {
    const db::Value body = check.value(u"内容");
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
  // The stop comes at record 3, in the middle of the second batch of 2. The part of that batch
  // already done must be committed, not rolled back.
  const BulkRewrapCounts counts = rewrap_Bodies(
      database, working, 4, kRewrapPlain, [](std::int64_t done) { return done < 3; }, 2);
  EXPECT_TRUE(counts.stopped);
  EXPECT_EQ(counts.done, 3);
  // A second connection sees only what has been committed, so this proves that the three bodies
  // are in the file and not just in the open transaction.
  db::Database reopened = db::Database::open(path);
  db::RecordSet check = reopened.open_record_set(u"ログ");
  int rewrapped = 0;
  for (check.move_first(); !check.eof(); check.move_next()) {
    // Ten characters at width 4 give lines of 4, 4 and 2. The seven bodies not reached have no
    // line breaks and don't match.
    rewrapped += check.value(u"内容").to_text() == u"あいうえ\r\nおかきく\r\nけこ" ? 1 : 0;
  }
  EXPECT_EQ(rewrapped, 3);
}

// Bodies that a second re-wrap changes again (blank lines collapse once more each time).
std::u16string twice_changing_body(int i) {
  // The varying character makes the bodies differ for i from 0 to 39, so a body stored under the
  // wrong record would be noticed.
  return u"本文" + std::u16string(1, static_cast<char16_t>(u'あ' + i % 40)) +
         u"の一行目\r\n\r\n\r\n二行目の文章はここまで\r\n\r\n三行目";
}

std::vector<std::u16string> bodies_by_id(const std::filesystem::path& path) {
  db::Database database = db::Database::open(path);
  db::RecordSet set = database.open_record_set(u"ログ");
  std::vector<std::u16string> bodies;
  for (set.move_first(); !set.eof(); set.move_next()) bodies.push_back(set.value(u"内容").to_text());
  database.close();
  return bodies;
}

// Thrown from the callback to leave rewrap_Bodies in the middle of a batch, as a kill would. A
// type of its own keeps the catch from hiding real errors.
struct Interrupted {};

TEST(RewrapAll, ARunResumedAfterAStopOrAKillGivesTheBodiesOfOneCleanRun) {
  constexpr int kRecords = 25;
  constexpr std::int16_t kWidth = 6;
  // If a second re-wrap changed nothing, a resumed run that wrapped finished bodies again would
  // still match the clean run, and the comparison below would prove nothing.
  ASSERT_NE(mojisuu_henkan_sub(mojisuu_henkan_sub(twice_changing_body(0), kWidth, 0), kWidth, 0),
            mojisuu_henkan_sub(twice_changing_body(0), kWidth, 0))
      << "the fixture must show a body re-wrapped twice";
  TempDir dir;
  auto make = [&](const std::string& name) {
    const auto path = db::test::copy_template(dir / name);
    db::Database database = db::Database::open(path);
    db::RecordSet table = database.open_record_set(u"ログ", db::RecordSetType::Table);
    for (int i = 0; i < kRecords; ++i)
      db::test::add_mail(table, {u"s", u"", u"", u"", u"件名", twice_changing_body(i)});
    database.close();
    return path;
  };
  // `stop_after` records done, the run ends: by a stop (what is done stays), or by a kill (the open
  // batch is lost).
  auto run = [&](const std::filesystem::path& path, std::int64_t stop_after, bool kill) {
    db::Database database = db::Database::open(path);
    db::RecordSet working = database.open_record_set(u"ログ");
    // After a kill the assignment never happens and counts keeps its initial state, so for killed
    // runs only the second value of the pair tells anything.
    BulkRewrapCounts counts;
    try {
      counts = rewrap_Bodies(
          database, working, kWidth, kRewrapPlain,
          [&](std::int64_t done) {
            if (done < stop_after) return true;
            if (kill) throw Interrupted{};
            return false;
          },
          4);
    } catch (const Interrupted&) {
    }
    const bool run_left = database.has_table(u"kel_rewrap_run");
    database.close();
    return std::make_pair(counts, run_left);
  };

  const auto clean_file = make("clean.mdb");
  // With a limit of 26 for 25 records the callback never ends the run.
  const auto [clean, clean_left] = run(clean_file, kRecords + 1, false);
  EXPECT_EQ(clean.changed, kRecords);
  EXPECT_FALSE(clean_left) << "a finished run leaves no record of itself";
  const auto clean_bodies = bodies_by_id(clean_file);

  struct Case {
    const char* name;
    bool kill;
    std::int64_t stop_after;
    std::int64_t resumed;  // bodies the rerun finds done
  };
  // Batches hold 4 records. A stop at 9 commits the started third batch, so 9 are found done; a
  // kill at 9 loses it and leaves 8; a kill at 5 leaves 4.
  for (const Case& c : {Case{"stop in the third batch", false, 9, 9}, Case{"kill in the third batch", true, 9, 8},
                        Case{"two kills", true, 5, 4}}) {
    SCOPED_TRACE(c.name);
    const auto file = make(std::string(c.name) + ".mdb");
    const auto [first, first_left] = run(file, c.stop_after, c.kill);
    EXPECT_TRUE(first_left);
    if (std::string(c.name) == "two kills") run(file, 13, true);
    const auto [rerun, rerun_left] = run(file, kRecords + 1, false);
    // The expected number belongs to a single interruption; with two kills the second run may have
    // committed further batches.
    if (std::string(c.name) != "two kills") {
      EXPECT_EQ(rerun.resumed, c.resumed);
    }
    // done includes the resumed records: after the stop at 9, the rerun wraps the other 16 and
    // reports 25.
    EXPECT_EQ(rerun.done, kRecords);
    EXPECT_FALSE(rerun_left);
    EXPECT_EQ(bodies_by_id(file), clean_bodies);
  }
  // After a finished run, a new run re-wraps every body again, as the command asks.
  const auto [again, again_left] = run(clean_file, kRecords + 1, false);
  EXPECT_EQ(again.resumed, 0);
  EXPECT_EQ(again.changed, kRecords);
}

TEST(RewrapAll, AnUnfinishedRunOfAnotherWidthIsNotResumed) {
  TempDir dir;
  const auto path = db::test::copy_template(dir / "a.mdb");
  {
    db::Database database = db::Database::open(path);
    db::RecordSet table = database.open_record_set(u"ログ", db::RecordSetType::Table);
    for (int i = 0; i < 6; ++i) db::test::add_mail(table, {u"s", u"", u"", u"", u"件名", u"あいうえおかきくけこ"});
  }
  db::Database database = db::Database::open(path);
  db::RecordSet working = database.open_record_set(u"ログ");
  EXPECT_TRUE(rewrap_Bodies(
                  database, working, 4, kRewrapPlain, [](std::int64_t done) { return done < 3; }, 2)
                  .stopped);
  // A null callback means no progress reports and no way to stop. The three bodies already wrapped
  // at width 4 must be wrapped again, so all 6 change.
  const BulkRewrapCounts other = rewrap_Bodies(database, working, 3, kRewrapPlain, nullptr, 2);
  EXPECT_EQ(other.resumed, 0);
  EXPECT_EQ(other.changed, 6);
  // The breaks from width 4 must be joined before cutting at 3: ten characters give lines of 3, 3,
  // 3 and 1, the same for bodies the first run had reached and those it had not.
  for (const std::u16string& body : bodies_by_id(path)) EXPECT_EQ(body, u"あいう\r\nえおか\r\nきくけ\r\nこ");
}

}  // namespace
}  // namespace kel
