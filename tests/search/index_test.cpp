// The word index against the plain scan: random records and terms (one-character terms, terms
// longer than the index's pairs, terms with blanks, full-width and half-width forms), records
// added, changed and deleted after the index was built; the tables are plain SQLite; compaction
// drops them and the next search builds them again.

#include <sqlite3.h>

#include <random>

#include "db/changed_rows.h"
#include "db/compaction.h"
#include "db/connection.h"
#include "jcode/utf8.h"
#include "search/index_build.h"
#include "search/index_search.h"
#include "search/marking.h"
#include "search/run_search.h"
#include "search/word_index.h"
#include "search_fixture.h"

namespace kel::search::test {
namespace {

class IndexTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    saved_ = index_Policy();
    // The index for any file, small generations, a short tail, and two threads reading the records
    // that the index cannot decide from a handful on.
    index_Policy() = {0, 40, 37, 8};
  }
  void TearDown() override { index_Policy() = saved_; }

  MarkCounts mark(const BoxTexts& boxes, Mode mode, bool case_sensitive) {
    const Conditions conditions = collect_Conditions(boxes, mode);
    const int chk_and = mode == Mode::And ? -1 : 0, chk_or = mode == Mode::Or ? -1 : 0;
    return case_sensitive ? kensaku_CaseSensitive(bar_, data_, conditions, conditions.size(), chk_and, chk_or)
                          : Kensaku(bar_, data_, conditions, conditions.size(), chk_and, chk_or);
  }

  std::u16string random_text(std::mt19937& random, int max_length) {
    static const std::u16string alphabet[] = {u"a", u"A", u"ａ", u"b", u"カ", u"か", u"ｶ", u"ﾞ", u"ガ", u"が", u"会",
                                              u"議", u" ", u"ー", u"ｰ", u"1", u"漢", u"\u3000", u"ﾊ", u"ﾟ",
                                              // twins, and letters whose case other scripts fold
                                              u"〜", u"～", u"~", u"−", u"－", u"-", u"‖", u"∥", u"—", u"―", u"¢",
                                              u"￠", u"Ü", u"ü", u"Σ", u"σ", u"ς", u"Д", u"д", u"\u212A",
                                              // a four-byte character, between which and its
                                              // neighbours no pair is kept
                                              u"\U00020BB7"};
    std::u16string t;
    const int n = static_cast<int>(random() % static_cast<unsigned>(max_length + 1));
    for (int i = 0; i < n; ++i) t += alphabet[random() % std::size(alphabet)];
    return t;
  }

  Mail random_mail(std::mt19937& random) {
    Mail m;
    m.subject = random_text(random, 12);
    m.sender = random_text(random, 6);
    m.to = random_text(random, 6);
    m.body = random_text(random, 40);
    if (random() % 3 == 0)
      m.date = u"2003/0" + std::u16string(1, static_cast<char16_t>(u'1' + random() % 9)) + u"/15 1:02:03";
    m.flag = random() % 2 == 0;
    return m;
  }

  // Random searches, each checked against the plain scan.
  void check_random_searches(std::mt19937& random, int rounds) {
    for (int round = 0; round < rounds; ++round) {
      BoxTexts boxes;
      for (auto& b : boxes) {
        if (random() % 3 == 0) b = random_text(random, 1 + static_cast<int>(random() % 4));
      }
      if (random() % 5 == 0) boxes[3] = random() % 2 ? u"/0" : u"1:02";
      const Mode mode = random() % 2 ? Mode::And : Mode::Or;
      const bool case_sensitive = random() % 2 == 0;
      const Conditions conditions = collect_Conditions(boxes, mode);
      if (conditions.empty()) continue;
      const std::vector<int> expected = plain_scan(data_, conditions, mode == Mode::And, !case_sensitive);
      const MarkCounts counts = mark(boxes, mode, case_sensitive);
      ASSERT_FALSE(counts.stopped);
      ASSERT_EQ(marks(), expected) << "round " << round;
      ASSERT_EQ(counts.hits, std::count(expected.begin(), expected.end(), 1)) << "round " << round;
    }
  }

  // One search in both modes and both case choices, checked against the plain scan.
  void check_random_searches_of(const BoxTexts& boxes) {
    for (Mode mode : {Mode::And, Mode::Or})
      for (bool case_sensitive : {false, true}) {
        const Conditions conditions = collect_Conditions(boxes, mode);
        mark(boxes, mode, case_sensitive);
        ASSERT_EQ(marks(), plain_scan(data_, conditions, mode == Mode::And, !case_sensitive));
      }
  }

  IndexPolicy saved_;
};

// On a file of the template's layout (the marks in a table of their own), and on one of the earlier
// layout (the marks in the column "Flg").
TEST_F(IndexTest, IndexedSearchEqualsThePlainScan) {
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "earlier layout" : "split layout");
    if (earlier) use_earlier_layout();
    std::mt19937 random(11);
    std::vector<Mail> mails;
    for (int i = 0; i < 300; ++i) mails.push_back(random_mail(random));
    add(mails);
    check_random_searches(random, 80);
    const IndexState state = read_IndexState(*data_.connection());
    EXPECT_TRUE(state.present);
    EXPECT_EQ(state.indexed_to, 300);
    EXPECT_EQ(state.generations, 9);

    // Records added since (the tail), changed and deleted through record sets.
    std::vector<Mail> more;
    for (int i = 0; i < 30; ++i) more.push_back(random_mail(random));
    add(more);
    {
      db::RecordSet set = data_.open_record_set(u"ログ");
      for (int i = 0; i < 40; ++i) {
        set.move_first();
        set.move(static_cast<std::int64_t>(random() % 300));
        if (i % 4 == 0) {
          set.delete_current();
          continue;
        }
        set.edit();
        set.set_value(u"件名", db::Value(random_text(random, 12)));
        set.set_value(u"内容", db::Value(random_text(random, 40)));
        set.update();
      }
    }
    EXPECT_GT(read_IndexState(*data_.connection()).dirty, 0);
    check_random_searches(random, 80);
    EXPECT_EQ(read_IndexState(*data_.connection()).indexed_to, 300);  // 30 new records: still the tail
  }
}

// Mails added, changed and deleted by another program with the sqlite3 library (through "ログ"
// and through the mails' table, ids inside the index's range included) are read again by the
// next search: it still equals the plain scan.
TEST_F(IndexTest, ChangesByAnotherProgramKeepTheSearchExact) {
  std::mt19937 random(23);
  std::vector<Mail> mails;
  for (int i = 0; i < 300; ++i) mails.push_back(random_mail(random));
  add(mails);
  check_random_searches(random, 20);
  ASSERT_EQ(read_IndexState(*data_.connection()).indexed_to, 300);

  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "Kel.mdb").c_str(), &raw), SQLITE_OK);
  sqlite3_busy_timeout(raw, 3000);
  auto quoted = [](const std::u16string& text) {
    std::string out = "'";
    for (char c : utf8::from_utf16(text)) {
      if (c == '\'') out += '\'';
      out += c;
    }
    return out + "'";
  };
  auto run = [&](const std::string& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
  };
  const char* const columns[] = {"件名", "内容", "差出人", "宛先"};
  // Fewer changes than make the search build the index anew: the index answers, the changed mails
  // are read.
  for (int i = 0; i < 25; ++i) {
    const int id = 1 + static_cast<int>(random() % 300);
    const std::string table = i % 2 ? "\"ログ\"" : "kel_mail";
    switch (i % 5) {
      case 0:  // deleted, then a new mail under the same id
        run("DELETE FROM " + table + " WHERE \"ID\" = " + std::to_string(id));
        run("INSERT INTO " + table + " (\"ID\", \"件名\", \"内容\") VALUES (" + std::to_string(id) + ", " +
            quoted(random_text(random, 12)) + ", " + quoted(random_text(random, 40)) + ")");
        break;
      case 1:
        run("DELETE FROM " + table + " WHERE \"ID\" = " + std::to_string(id));
        break;
      case 2:  // a new mail without an id
        run("INSERT INTO " + table + " (\"差出人\", \"件名\") VALUES (" + quoted(random_text(random, 6)) + ", " +
            quoted(random_text(random, 12)) + ")");
        break;
      case 3:
        run("UPDATE " + table + " SET \"日時\" = '2003-0" + std::to_string(1 + random() % 9) +
            "-15 01:02:03' WHERE \"ID\" = " + std::to_string(id));
        break;
      default:
        run("UPDATE " + table + " SET \"" + columns[random() % 4] + "\" = " + quoted(random_text(random, 12)) +
            " WHERE \"ID\" = " + std::to_string(id));
        break;
    }
  }
  sqlite3_close(raw);
  const IndexState state = read_IndexState(*data_.connection());
  EXPECT_GT(state.dirty, 0);
  EXPECT_LE(state.dirty, index_Policy().tail_limit);
  check_random_searches(random, 80);
  EXPECT_EQ(read_IndexState(*data_.connection()).indexed_to, 300);  // not built anew
}

TEST_F(IndexTest, LongTermsAndCommonWordsOverManyRecords) {
  std::vector<Mail> mails(500);
  for (std::size_t i = 0; i < mails.size(); ++i) {
    mails[i].subject = (i % 3 == 0 ? u"会議の予定" : u"予定の会議") + utf8::to_utf16(std::to_string(i));
    mails[i].body = i % 7 == 0 ? u"ｶﾞｲﾄﾞ ABC" : u"ガイド abc";
  }
  add(mails);
  const struct {
    BoxTexts boxes;
    bool case_sensitive;
  } cases[] = {
      {{u"", u"会議の予定"}, false},
      {{u"", u"の予定1"}, false},
      {{u"ｶﾞｲﾄﾞ"}, false},
      {{u"ｶﾞｲﾄﾞ"}, true},
      {{u"ｶ"}, true},
      {{u"ABC"}, true},
      {{u"ＡＢＣ"}, false},
      {{u"", u"予定 会議"}, true},
  };
  for (const auto& c : cases) {
    for (Mode mode : {Mode::And, Mode::Or}) {
      const Conditions conditions = collect_Conditions(c.boxes, mode);
      const std::vector<int> expected = plain_scan(data_, conditions, mode == Mode::And, !c.case_sensitive);
      mark(c.boxes, mode, c.case_sensitive);
      ASSERT_EQ(marks(), expected) << utf8::from_utf16(c.boxes[0] + c.boxes[1]);
    }
  }
}

TEST_F(IndexTest, TablesArePlainAndCompactionDropsThem) {
  add({{u"a", u"", u"", u"", u"会議", u"本文"}, {u"b", u"", u"", u"", u"予定", u"本文"}});
  mark({u"", u"会議"}, Mode::And, false);
  ASSERT_TRUE(read_IndexState(*data_.connection()).present);
  data_.close();

  // Another program reads and changes the file with nothing but SQLite.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "Kel.mdb").c_str(), &raw), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(raw, "SELECT count(*) FROM kel_search_grams4; SELECT * FROM kel_search_state;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(raw, "UPDATE ログ SET 件名 = '予定' WHERE ID = 1; DELETE FROM kel_search_dirty;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);

  // Compaction drops the index; the next search builds it from the records as they are.
  db::compact_database(dir_ / "Kel.mdb", dir_ / "New.mdb");
  data_ = db::Database::open(dir_ / "New.mdb");
  EXPECT_FALSE(read_IndexState(*data_.connection()).present);
  const MarkCounts counts = mark({u"", u"予定"}, Mode::And, false);
  EXPECT_EQ(counts.hits, 2);
  EXPECT_TRUE(read_IndexState(*data_.connection()).present);
}

// A file whose index an earlier version built gets it built again at the next search, which
// answers as the plain scan does: the first layout (no characters as stored), the one of the
// earlier folding (no twins, letter case of ASCII and full-width Latin alone) and the one without
// the pairs as stored.
TEST_F(IndexTest, AnIndexOfAnEarlierLayoutIsBuiltAgain) {
  add({{u"a", u"", u"", u"", u"カタカナ", u"ひらがな Über 〜"}, {u"b", u"", u"", u"", u"かたかな", u"ﾋﾗｶﾞﾅ über ～"}});
  struct Case {
    int box;  // 0 内容, 1 件名
    std::u16string term;
    bool case_sensitive;
    int hits;
  };
  const Case cases[] = {{1, u"か", true, 1},  {1, u"カ", true, 1}, {1, u"ガ", true, 0},    {0, u"ｶﾞ", true, 1},
                        {0, u"ら", true, 1},  {0, u"が", true, 1}, {0, u"ガ", true, 0},    {0, u"ﾞ", true, 1},
                        {0, u"Ü", true, 1},   {0, u"ü", false, 2}, {0, u"ÜBER", false, 2}, {0, u"～", true, 2},
                        {0, u"〜", false, 2}, {0, u"~", false, 2}, {0, u"らが", true, 1},  {0, u"ﾗｶﾞ", true, 1},
                        {0, u"ｶﾞﾅ", true, 1}, {0, u"Üb", true, 1}, {0, u"üB", true, 0},    {0, u"üB", false, 2}};
  // Each earlier table with the rows it lacked taken out: stored characters (key & 1) and stored
  // pairs (key & 1 << 36).
  const std::pair<const char*, const char*> earlier_tables[] = {{"kel_search_postings", "key & 1 OR key & 68719476736"},
                                                                {"kel_search_grams", "key & 1 OR key & 68719476736"},
                                                                {"kel_search_grams3", "key & 68719476736"}};
  for (const auto& [earlier, lacked] : earlier_tables) {
    SCOPED_TRACE(earlier);
    mark({u"", u"カ"}, Mode::And, false);
    data_.close();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "Kel.mdb").c_str(), &raw), SQLITE_OK);
    const std::string sql = std::string("DELETE FROM kel_search_grams4 WHERE ") + lacked +
                            "; ALTER TABLE kel_search_grams4 RENAME TO " + earlier;
    ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    data_ = db::Database::open(dir_ / "Kel.mdb");
    EXPECT_FALSE(read_IndexState(*data_.connection()).present);

    // The first search builds it as a step of its own, under its label.
    view_ = RecordingView{};
    bar_.dsp_ProgressBar(ProgressBar::kStart, 2);
    for (const Case& c : cases) {
      BoxTexts boxes;
      boxes[c.box] = c.term;
      EXPECT_EQ(mark(boxes, Mode::Or, c.case_sensitive).hits, c.hits) << utf8::from_utf16(c.term);
    }
    EXPECT_EQ(std::count(view_.labels.begin(), view_.labels.end(), std::u16string(kIndexBuildLabel)), 1);
    EXPECT_TRUE(read_IndexState(*data_.connection()).present);
    const std::string left = std::string("SELECT 1 FROM ") + earlier;
    EXPECT_EQ(sqlite3_exec(data_.connection()->handle(), left.c_str(), nullptr, nullptr, nullptr), SQLITE_ERROR);
  }
}

// Pairs of characters as stored are kept where folding merges one of them with others, the twins
// as their one form: an exact term of two such characters is decided by its postings alone. Text
// of characters that folding leaves alone (kanji) adds no stored pair.
TEST_F(IndexTest, StoredPairsHoldTheRecordsOfEachPairAsStored) {
  add({{u"a", u"", u"", u"", u"会議予定", u"お世話"},
       {u"b", u"", u"", u"", u"会議", u"オ世話 〜x"},
       {u"c", u"", u"", u"", u"会議", u"ｵ世話 ～x Pu"},
       {u"d", u"", u"", u"", u"会議", u"お世 pu"}});
  mark({u"", u"会議"}, Mode::And, true);
  db::Connection& c = *data_.connection();
  ASSERT_TRUE(read_IndexState(c).present);
  const int subject = 1, body = 0;  // places of 件名 and 内容 in kBoxFields
  struct Case {
    int field;
    char16_t a, b;
    IdList ids;
  };
  const Case cases[] = {{body, u'お', u'世', {1, 4}}, {body, u'オ', u'世', {2}}, {body, u'ｵ', u'世', {3}},
                        {body, u'〜', u'x', {2, 3}},  {body, u'p', u'u', {4}},   {body, u'P', u'u', {3}},
                        {body, u'P', u'U', {}},       {body, u' ', u'p', {4}},   {subject, u'会', u'議', {}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(utf8::from_utf16(std::u16string{k.a, k.b}));
    EXPECT_EQ(read_Postings(c, stored_Pair_Key(k.field, fold_Twin(k.a), fold_Twin(k.b))), k.ids);
  }
  // The 件名 of the four records (kanji alone) has no stored pairs.
  db::Statement pairs =
      c.prepare("SELECT count(*) FROM kel_search_grams4 WHERE key & 68719476736 AND (key >> 33) & 7 = ?1");
  pairs.bind_int64(1, subject);
  ASSERT_TRUE(pairs.step());
  EXPECT_EQ(pairs.column_int64(0), 0);
  for (const auto& [term, hits] : std::vector<std::pair<std::u16string, int>>{
           {u"お世", 2}, {u"オ世", 1}, {u"ｵ世", 1}, {u"～x", 2}, {u"pu", 1}, {u"Pu", 1}, {u"PU", 0}, {u"世話", 3}}) {
    BoxTexts boxes;
    boxes[0] = term;
    EXPECT_EQ(mark(boxes, Mode::And, true).hits, hits) << utf8::from_utf16(term);
  }
}

// Text written by another program may hold malformed bytes, which the index (like the folding)
// reads as U+FFFD. An exact search for U+FFFD itself finds only the character as stored.
TEST_F(IndexTest, MalformedBytesWrittenFromOutsideAreNotTheReplacementCharacter) {
  add({{u"a", u"", u"", u"", u"x", u""}, {u"b", u"", u"", u"", u"y", u""}});
  data_.close();
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "Kel.mdb").c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw,
                         "UPDATE ログ SET 件名 = CAST(X'41FF42' AS TEXT) WHERE ID = 1;"
                         "UPDATE ログ SET 件名 = CAST(X'41EFBFBD42' AS TEXT) WHERE ID = 2;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  data_ = db::Database::open(dir_ / "Kel.mdb");
  EXPECT_EQ(mark({u"", u"\uFFFD"}, Mode::And, true).hits, 1);
  EXPECT_EQ(marks(), (std::vector<int>{0, 1}));
  EXPECT_EQ(mark({u"", u"A\uFFFDB"}, Mode::And, true).hits, 1);
  EXPECT_EQ(marks(), (std::vector<int>{0, 1}));
  EXPECT_TRUE(read_IndexState(*data_.connection()).present);
}

// Imports of a few mails each: the index takes every one in at once (nothing is left to read at
// the next search), small generations at its end are merged before they pile up, and the search
// still equals the plain scan.
TEST_F(IndexTest, ImportsKeepTheIndexCurrentInFewGenerations) {
  std::mt19937 random(5);
  for (int import = 0; import < 30; ++import) {
    std::vector<Mail> mails;
    for (int i = 0; i < 3; ++i) mails.push_back(random_mail(random));
    add(mails);
    ASSERT_TRUE(keep_IndexCurrent(bar_, data_));
    const IndexState state = read_IndexState(*data_.connection());
    ASSERT_EQ(state.indexed_to, 3 * (import + 1));
    ASSERT_LE(state.generations, static_cast<int>(kSmallGenerations) + 3);  // 90 ids: two full blocks of 37
  }
  EXPECT_TRUE(view_.shown.empty());  // small work: no panel
  check_random_searches(random, 60);
}

// What update_Index will read (the total its panel shows) is what it reads, also when it merges
// the small generations at the end with the new records.
TEST_F(IndexTest, TheWorkAheadIsWhatTheUpdateReads) {
  std::mt19937 random(6);
  bool merged = false;
  for (int import = 0; import < 14; ++import) {
    std::vector<Mail> mails;
    for (int i = 0; i < 3 + import % 2; ++i) mails.push_back(random_mail(random));
    add(mails);
    const int generations_before = read_IndexState(*data_.connection()).generations;
    const std::int64_t ahead = update_Work(*data_.connection(), 37);
    std::int64_t done = 0;
    update_Index(
        data_, [&](std::int64_t n) { return (done = n), true; }, 37);
    EXPECT_EQ(done, ahead) << "import " << import;
    EXPECT_EQ(update_Work(*data_.connection(), 37), 0);
    if (read_IndexState(*data_.connection()).generations < generations_before) merged = true;
  }
  EXPECT_TRUE(merged);  // the case of the merge was met
}

// Below the size the search uses it for, a file without the index gets none; from there on the
// import builds it, and STOP keeps what was built.
TEST_F(IndexTest, ImportBuildsTheIndexOnceTheFileIsLargeEnough) {
  index_Policy() = {200, 40, 37};
  std::mt19937 random(8);
  std::vector<Mail> mails;
  for (int i = 0; i < 150; ++i) mails.push_back(random_mail(random));
  add(mails);
  ASSERT_TRUE(keep_IndexCurrent(bar_, data_));
  EXPECT_FALSE(read_IndexState(*data_.connection()).present);

  add(mails);
  view_.stop_at_event = view_.events + 2;  // STOP while the index is built
  ASSERT_TRUE(keep_IndexCurrent(bar_, data_));
  IndexState state = read_IndexState(*data_.connection());
  EXPECT_TRUE(state.present);
  EXPECT_GT(state.indexed_to, 0);
  EXPECT_LT(state.indexed_to, 300);
  EXPECT_EQ(stopFlag.load(), 0);

  ASSERT_TRUE(keep_IndexCurrent(bar_, data_));
  EXPECT_EQ(read_IndexState(*data_.connection()).indexed_to, 300);
  index_Policy() = {0, 40, 37};
  check_random_searches(random, 40);
}

// A file without the index gets it at its first search, as a step of its own on the panel: the
// panel starts again with the records to index under the label, moves after each block, and then
// is the search's again. STOP during that step writes no mark and keeps whole blocks only.
TEST_F(IndexTest, FirstSearchBuildsTheIndexWithAMovingLabelledPanel) {
  std::mt19937 random(21);
  std::vector<Mail> mails;
  for (int i = 0; i < 300; ++i) mails.push_back(random_mail(random));
  add(mails);
  const std::vector<int> before = marks();

  // STOP once the panel has moved twice: nothing is marked, two blocks of 37 records stay.
  int moved = 0;
  struct StopAfterTwoBlocks : ProgressView {
    RecordingView& inner;
    int& moved;
    StopAfterTwoBlocks(RecordingView& v, int& m) : inner(v), moved(m) {}
    void show_panel(std::int32_t total) override { inner.show_panel(total); }
    void set_bar_value(std::int32_t value) override {
      inner.set_bar_value(value);
      if (!inner.labels.empty() && inner.labels.back() == kIndexBuildLabel && value > 0 && ++moved == 2)
        stopFlag.store(1);
    }
    void set_time_text(const std::u16string& t) override { inner.set_time_text(t); }
    void set_label(const std::u16string& t) override { inner.set_label(t); }
    void hide_panel() override { inner.hide_panel(); }
  } stopping(view_, moved);
  ProgressBar stopping_bar(stopping);
  stopping_bar.dsp_ProgressBar(ProgressBar::kStart, 300);
  const Conditions some = collect_Conditions({u"", u"会"}, Mode::And);
  const MarkCounts stopped = Kensaku(stopping_bar, data_, some, some.size(), -1, 0);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopFlag.load(), 0);
  EXPECT_EQ(marks(), before);
  IndexState state = read_IndexState(*data_.connection());
  EXPECT_TRUE(state.present);
  EXPECT_EQ(state.indexed_to, 74);
  EXPECT_EQ(state.generations, 2);

  // Built anew from nothing (an index dropped, as a copied file of an earlier version may lack it).
  db::drop_DerivedTables(*data_.connection());
  view_ = RecordingView{};
  bar_.dsp_ProgressBar(ProgressBar::kStart, 300);
  const Conditions conditions = collect_Conditions({u"", u"会"}, Mode::And);
  const MarkCounts counts = Kensaku(bar_, data_, conditions, conditions.size(), -1, 0);
  EXPECT_FALSE(counts.stopped);
  EXPECT_EQ(marks(), plain_scan(data_, conditions, true, true));
  EXPECT_EQ(view_.shown, (std::vector<std::int32_t>{300, 300, 300}));
  EXPECT_EQ(view_.labels, (std::vector<std::u16string>{std::u16string(kIndexBuildLabel), u""}));
  // The bar moves with every block of 37 records (the last, 4 records, falls on the mark of 296).
  EXPECT_EQ(view_.values_under(kIndexBuildLabel), (std::vector<std::int32_t>{37, 74, 111, 148, 185, 222, 259, 296}));
  state = read_IndexState(*data_.connection());
  EXPECT_EQ(state.indexed_to, 300);

  // The next search finds it current: no step of its own.
  view_ = RecordingView{};
  bar_.dsp_ProgressBar(ProgressBar::kStart, 300);
  mark({u"", u"議"}, Mode::Or, true);
  EXPECT_TRUE(view_.labels.empty());
  check_random_searches(random, 30);
}

// STOP during the index's step writes the block being built whole and begins no other, whether
// the block is read by this thread (the panel moves inside it) or by the readers ahead.
TEST_F(IndexTest, StopDuringABlockWritesThatBlockWhole) {
  index_Policy() = {0, 40, 3000, 8};
  std::vector<Mail> mails(5000);
  for (std::size_t i = 0; i < mails.size(); ++i) mails[i].subject = i % 2 ? u"予定" : u"会議";
  add(mails);
  const std::vector<int> before = marks();
  for (bool one_thread : {true, false}) {
    SCOPED_TRACE(one_thread);
    db::drop_DerivedTables(*data_.connection());
    view_ = RecordingView{};
    bar_.dsp_ProgressBar(ProgressBar::kStart, 5000);
    view_.stop_at_event = view_.events + 2;  // the start, the label, then the first progress
    const Conditions conditions = collect_Conditions({u"", u"会議"}, Mode::And);
    MarkCounts counts;
    if (one_thread) {
      // Inside a transaction the blocks are read by this thread, which shows progress within them.
      db::Transaction t(data_);
      counts = Kensaku(bar_, data_, conditions, conditions.size(), -1, 0);
      t.commit();
      EXPECT_EQ(view_.values_under(kIndexBuildLabel), (std::vector<std::int32_t>{1024, 2048}));
    } else {
      counts = Kensaku(bar_, data_, conditions, conditions.size(), -1, 0);
      for (std::int32_t v : view_.values_under(kIndexBuildLabel)) EXPECT_LE(v, 3000);
    }
    EXPECT_TRUE(counts.stopped);
    EXPECT_EQ(stopFlag.load(), 0);
    EXPECT_EQ(marks(), before);
    const IndexState state = read_IndexState(*data_.connection());
    EXPECT_EQ(state.indexed_to, 3000);
    EXPECT_EQ(state.generations, 1);
  }
  check_random_searches_of({u"", u"会議"});
  EXPECT_EQ(read_IndexState(*data_.connection()).indexed_to, 5000);
}

// The blocks read by the readers ahead give the index that this thread alone gives, row for row.
TEST_F(IndexTest, ReadersAheadBuildTheSameIndex) {
  std::mt19937 random(17);
  std::vector<Mail> mails;
  for (int i = 0; i < 500; ++i) mails.push_back(random_mail(random));
  add(mails);
  const auto rows = [&] {
    std::vector<std::pair<std::int64_t, std::string>> out;
    db::Statement s = data_.connection()->prepare("SELECT key, ids FROM kel_search_grams4 ORDER BY key");
    while (s.step()) out.emplace_back(s.column_int64(0), std::string(s.column_bytes(1)));
    return out;
  };
  rebuild_Index(data_, {}, 37);  // readers ahead
  const auto ahead = rows();
  const IndexState parallel = read_IndexState(*data_.connection());
  db::drop_DerivedTables(*data_.connection());
  {
    db::Transaction t(data_);  // one thread
    update_Index(data_, {}, 37);
    t.commit();
  }
  EXPECT_EQ(parallel.generations, 14);
  EXPECT_EQ(read_IndexState(*data_.connection()).generations, 14);
  EXPECT_FALSE(ahead.empty());
  EXPECT_TRUE(rows() == ahead);
}

// After an import, index work long enough to be seen is a step of its own under its label, so
// that it does not look like the import starting again; small work shows nothing.
TEST_F(IndexTest, AnIndexStepAfterAnImportShowsItsOwnLabel) {
  index_Policy() = {0, 40, 1000};
  std::vector<Mail> mails(kShownIndexWork + 500);
  for (std::size_t i = 0; i < mails.size(); ++i) mails[i].subject = i % 3 ? u"予定" : u"会議";
  add(mails);
  ASSERT_TRUE(keep_IndexCurrent(bar_, data_));
  EXPECT_EQ(view_.shown, std::vector<std::int32_t>{static_cast<std::int32_t>(mails.size())});
  EXPECT_EQ(view_.labels, (std::vector<std::u16string>{std::u16string(kIndexBuildLabel), u""}));
  EXPECT_EQ(view_.values_under(kIndexBuildLabel), (std::vector<std::int32_t>{1000, 2000, 3000, 4000, 5000, 5500}));
  EXPECT_EQ(view_.hidden, 1);

  add(mails);
  view_ = RecordingView{};
  ASSERT_TRUE(keep_IndexCurrent(bar_, data_));
  EXPECT_EQ(view_.labels, (std::vector<std::u16string>{std::u16string(kIndexUpdateLabel), u""}));
  EXPECT_EQ(view_.shown, std::vector<std::int32_t>{static_cast<std::int32_t>(mails.size())});
  ASSERT_FALSE(view_.values_under(kIndexUpdateLabel).empty());
  EXPECT_EQ(view_.values_under(kIndexUpdateLabel).back(), static_cast<std::int32_t>(mails.size()));
  EXPECT_EQ(read_IndexState(*data_.connection()).indexed_to, static_cast<std::int64_t>(2 * mails.size()));

  add({mails[0]});
  view_ = RecordingView{};
  ASSERT_TRUE(keep_IndexCurrent(bar_, data_));
  EXPECT_TRUE(view_.labels.empty());
  EXPECT_TRUE(view_.shown.empty());
  check_random_searches_of({u"", u"会議"});
}

TEST_F(IndexTest, StopWhileMarksAreWritten) {
  std::vector<Mail> mails(10000);
  for (std::size_t i = 0; i < mails.size(); ++i) mails[i].subject = i % 2 ? u"odd" : u"even";
  add(mails);
  mark({u"", u"zzz"}, Mode::And, false);  // builds the index, clears every mark
  view_.stop_at_event = view_.events;     // STOP after the first block of marks
  const MarkCounts counts = mark({u"", u"o"}, Mode::And, false);
  EXPECT_TRUE(counts.stopped);
  EXPECT_EQ(stopFlag.load(), 0);
  const std::int64_t block = kMarkBlock * 16;
  EXPECT_EQ(counts.written, block);
  // The records before the first mark not written are decided; the others keep their old mark.
  const std::size_t decided = static_cast<std::size_t>(2 * block);
  const std::vector<int> m = marks();
  for (std::size_t i = 0; i < m.size(); ++i) ASSERT_EQ(m[i], i < decided ? static_cast<int>(i % 2) : 0) << i;
}

}  // namespace
}  // namespace kel::search::test
