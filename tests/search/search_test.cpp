#include <sqlite3.h>

#include <functional>
#include <memory>
#include <random>

#include "db/connection.h"
#include "jcode/utf8.h"
#include "search/index_search.h"
#include "search/marking.h"
#include "search/run_search.h"
#include "search_fixture.h"

namespace kel::search::test {
namespace {

// The tests count on IDs 1 to 5 in this order. Only ID 1 has both 会議 and 予定 in its subject, IDs 2,
// 4 and 5 share the sender "info", and IDs 1 and 2 share a date but only ID 2 has a time.
std::vector<Mail> sample_mails() {
  std::vector<Mail> m(5);
  m[0] = {u"yamada@example.jp", u"1999/05/10", u"", u"", u"会議の予定", u"ABC report"};
  m[1] = {u"info", u"1999/05/10 9:30:00", u"", u"", u"会議", u"abc"};
  m[2] = {u"", u"2001/01/02 3:04:05", u"sato", u"", u"予定変更", u"ｶﾀｶﾅ テスト"};
  m[3] = {u"info", u"", u"", u"", u"it's", u""};
  m[4] = {u"info", u"", u"", u"", u"Re: test", u""};
  return m;
}

class RunSearchTest : public SearchTest {
 protected:
  // The callback only ever sets bound_ to true, so a test that checks it after an earlier search
  // must reset it first.
  SearchOutcome search(const BoxTexts& boxes, Mode mode, bool case_sensitive = false) {
    SearchRequest request{boxes, mode, case_sensitive, u"[ID] Asc"};
    return run_Search(ui_, bar_, data_, base_, request, sort_text_, [&] {
      bound_ = true;
      return true;
    });
  }
  // Runs `body` with the plain scan, then with the word index answering (any file, small blocks).
  template <typename Body>
  void on_both_paths(Body body) {
    // A copy, because index_Policy() is assigned through below. A failed ASSERT in the body
    // returns from the body alone, so the policy is still put back. The body runs twice on the
    // same data file and must not rely on the marks of its first run.
    const IndexPolicy saved = index_Policy();
    for (const bool indexed : {false, true}) {
      SCOPED_TRACE(indexed ? "index" : "scan");
      index_Policy() = indexed ? IndexPolicy{0, 40, 37} : saved;
      body();
    }
    index_Policy() = saved;
  }

  std::u16string sort_text_;
  bool bound_ = false;
};

// The boxes are 0 body, 1 subject, 2 sender, 3 date and 4 addressee, as the cases below use them.
// A negative index2 leaves the second box out.
BoxTexts box(int index, std::u16string text, int index2 = -1, std::u16string text2 = {}) {
  BoxTexts b;
  b[static_cast<std::size_t>(index)] = std::move(text);
  if (index2 >= 0) b[static_cast<std::size_t>(index2)] = std::move(text2);
  return b;
}

TEST_F(RunSearchTest, ModesAndFieldsFindTheRightRecords) {
  add(sample_mails());
  // And and Or join the words within a box as well as the boxes: 会議 in the subject or "info" as
  // sender gives 1 and 2 from the first, 2, 4 and 5 from the second. Equal compares the whole
  // value, so 1999/05/10 finds only ID 1, while And also finds ID 2, whose date goes on with
  // 9:30:00.
  const struct {
    BoxTexts boxes;
    Mode mode;
    bool case_sensitive;
    std::vector<std::int64_t> ids;
  } cases[] = {
      {box(1, u"会議 予定"), Mode::And, false, {1}},
      {box(1, u"会議 予定"), Mode::Or, false, {1, 2, 3}},
      {box(1, u"会議", 2, u"info"), Mode::And, false, {2}},
      {box(1, u"会議", 2, u"info"), Mode::Or, false, {1, 2, 4, 5}},
      {box(0, u"abc"), Mode::And, false, {1, 2}},
      {box(0, u"abc"), Mode::And, true, {2}},
      {box(0, u"ＡＢＣ"), Mode::And, false, {1, 2}},
      {box(0, u"かたかな"), Mode::And, false, {3}},
      {box(0, u"かたかな"), Mode::And, true, {}},
      {box(3, u"1999/05/10"), Mode::And, false, {1, 2}},
      {box(3, u"9:30"), Mode::And, false, {2}},
      {box(4, u"sato"), Mode::And, false, {3}},
      {box(1, u"it's"), Mode::Equal, false, {4}},
      {box(3, u"1999/05/10"), Mode::Equal, false, {1}},
      {box(1, u"Re: test", 2, u"info"), Mode::Equal, false, {5}},
      {box(1, u"nothing here"), Mode::Or, false, {}},
      {box(1, u"a  z"), Mode::Or, false, {}},  // the empty piece between two spaces finds nothing
  };
  for (const auto& c : cases) {
    bound_ = false;
    const SearchOutcome out = search(c.boxes, c.mode, c.case_sensitive);
    EXPECT_TRUE(out.ran);
    EXPECT_TRUE(bound_);
    EXPECT_EQ(view_ids(), c.ids) << utf8::from_utf16(out.criteria);
    EXPECT_EQ(sort_text_, u"[ID] Asc");
  }
  EXPECT_TRUE(ui_.messages.empty());
  // Equal mode filters on the fields themselves instead of on [Flg], with one comparison per
  // filled box joined by AND.
  search(box(1, u"Re: test", 2, u"info"), Mode::Equal);
  EXPECT_EQ(base_.filter(), u"[件名] = 'Re: test' AND [差出人] = 'info'");
}

// Terms as a Japanese user types them, by the plain scan and by the word index: the twins that one
// Shift JIS code reaches under two code points in both modes, letter case of every script without
// the check box, the full-width space between two words.
TEST_F(RunSearchTest, TermsAsAJapaneseUserTypesThem) {
  std::vector<Mail> m(6);
  m[0].subject = u"10時〜12時 会議";  // UTF-8 mail: WAVE DASH
  m[1].subject = u"10時～12時 予定";  // ISO-2022-JP mail: FULLWIDTH TILDE
  m[2].subject = u"価格 ￡5 −3 ‖ ―";  // the other member of four more pairs
  m[3].subject = u"Über Straße МОСКВА";
  m[4].subject = u"über москва 会議と予定";
  m[5].subject = u"~ - | 会議";
  add(m);
  const struct {
    std::u16string term;
    bool case_sensitive;
    std::vector<std::int64_t> ids;
  } cases[] = {
      {u"〜", true, {1, 2}},
      {u"～", true, {1, 2}},
      {u"〜", false, {1, 2, 6}},
      {u"時～12", true, {1, 2}},
      {u"£5", true, {3}},
      {u"－3", true, {3}},
      {u"∥", true, {3}},
      {u"—", true, {3}},
      {u"-", true, {6}},
      {u"~", true, {6}},
      {u"−", false, {3, 6}},
      {u"über", false, {4, 5}},
      {u"über", true, {5}},
      {u"ÜBER", false, {4, 5}},
      {u"Москва", false, {4, 5}},
      {u"Москва", true, {}},
      {u"会議\u3000予定", false, {5}},
      {u"会議\u3000予定", true, {5}},
  };
  on_both_paths([&] {
    for (const auto& c : cases) {
      search(box(1, c.term), Mode::And, c.case_sensitive);
      EXPECT_EQ(view_ids(), c.ids) << utf8::from_utf16(c.term) << (c.case_sensitive ? " (case)" : "");
    }
  });
  search(box(1, u"会議\u3000予定"), Mode::Or);
  EXPECT_EQ(view_ids(), (std::vector<std::int64_t>{1, 2, 5, 6}));
}

// Mode ＝ compares the whole value without regard to letter case, width and kana (the folding of
// the case-insensitive search), whatever the check box says; the criteria text stays as it was.
TEST_F(RunSearchTest, EqualModeIgnoresCaseWidthAndKana) {
  std::vector<Mail> m(5);
  m[0] = {u"Info", u"", u"", u"", u"Re: Test", u""};
  m[1] = {u"ｲﾝﾌｫ", u"", u"", u"", u"ＲＥ：\u3000ＴＥＳＴ", u""};
  m[2] = {u"いんふぉ", u"", u"", u"", u"re: test 2", u""};
  m[3] = {u"info", u"1999/05/10", u"", u"", u"会議〜", u""};
  m[4] = {u"", u"", u"", u"", u"ÜBER", u""};
  add(m);
  const struct {
    BoxTexts boxes;
    std::vector<std::int64_t> ids;
  } cases[] = {
      {box(1, u"re: test"), {1, 2}},
      {box(1, u"RE: TEST 2"), {3}},
      {box(2, u"インフォ"), {2, 3}},
      {box(2, u"INFO"), {1, 4}},
      {box(1, u"会議～"), {4}},
      {box(1, u"über"), {5}},
      {box(1, u"re:"), {}},  // the whole value, not a part of it
      {box(2, u"info", 3, u"1999/05/10"), {4}},
      {box(1, u"\u3000re: test\u3000"), {1, 2}},
  };
  for (const bool case_sensitive : {false, true}) {
    for (const auto& c : cases) {
      const SearchOutcome out = search(c.boxes, Mode::Equal, case_sensitive);
      EXPECT_TRUE(out.bound);
      EXPECT_EQ(view_ids(), c.ids) << utf8::from_utf16(out.criteria) << (case_sensitive ? " (case)" : "");
    }
  }
  search(box(1, u"Re: Test"), Mode::Equal);
  EXPECT_EQ(base_.filter(), u"[件名] = 'Re: Test'");
  EXPECT_TRUE(ui_.messages.empty());
}

// The text holds the term exactly as typed, but a voiced mark in the text joins across its edge,
// so the folded text does not hold it (and the other way round); by the plain scan and by the word
// index.
TEST_F(RunSearchTest, TermsTypedAsStoredNextToVoicedMarks) {
  std::vector<Mail> m(5);
  m[0].body = u"ｶﾞｲﾄﾞ";       // ガイド
  m[1].body = u"ｶｲﾄ";         // カイト
  m[2].body = u"ﾊﾟﾝ";         // パン
  m[3].body = u"か\u3099き";  // がき, with a combining mark
  m[4].body = u"ﾜﾞｲﾔ";        // ヷイヤ: the joined kana has no hiragana of its own
  add(m);
  // When folding, ｶﾞ is joined before it is compared, so が finds IDs 1 and 4 and a bare ｶ finds
  // only ID 2. With case_sensitive the stored characters count: ﾜﾞ finds ID 5, but ヷ does not.
  const struct {
    std::u16string term;
    std::vector<std::int64_t> ids;
    bool case_sensitive = false;
  } cases[] = {
      {u"ｶ", {2}},  {u"ｶﾞ", {1, 4}},   {u"ﾞｲ", {}},         {u"ｲﾄ", {2}},       {u"ｲﾄﾞ", {1}},     {u"ﾊ", {}},
      {u"ﾟﾝ", {}},  {u"ﾝ", {3}},       {u"か", {2}},        {u"が", {1, 4}},    {u"き", {4}},      {u"\u3099き", {}},
      {u"ヷ", {5}}, {u"ヷ", {}, true}, {u"ヷイ", {}, true}, {u"ﾜﾞ", {5}, true}, {u"ガ", {}, true},
  };
  on_both_paths([&] {
    for (const auto& c : cases) {
      search(box(0, c.term), Mode::And, c.case_sensitive);
      EXPECT_EQ(view_ids(), c.ids) << utf8::from_utf16(c.term) << (c.case_sensitive ? " (case)" : "");
    }
  });
}

TEST_F(RunSearchTest, RefusedDateKeepsTheViewAndShowsTheCriteria) {
  add(sample_mails());
  // Puts the [Flg] = true filter in place, which the refused search below must leave alone.
  search(box(1, u"会議"), Mode::And);
  bound_ = false;
  const SearchOutcome out = search(box(3, u"abc"), Mode::Equal);
  EXPECT_TRUE(out.refused);
  EXPECT_FALSE(bound_);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0], u"[日時] = #abc#\r検索条件に誤りがあります。\r確認してください。");
  EXPECT_EQ(base_.filter(), u"[Flg] = true");
  EXPECT_EQ(view_.hidden, 2);  // the panel is hidden after the refusal too
}

TEST_F(RunSearchTest, EmptyBoxesShowThePanelAndChangeNothing) {
  add(sample_mails());
  const std::vector<int> before = marks();
  // Boxes with nothing but spaces give no condition. The search still counts as run and shows the
  // panel with the total of 5 records, but binds nothing and sets no filter.
  const SearchOutcome out = search(BoxTexts{u"  ", u"", u"", u"", u" "}, Mode::And);
  EXPECT_TRUE(out.ran);
  EXPECT_FALSE(bound_);
  EXPECT_EQ(view_.shown, std::vector<std::int32_t>{5});
  EXPECT_EQ(view_.hidden, 1);
  EXPECT_EQ(base_.filter(), u"");
  EXPECT_EQ(marks(), before);
}

TEST_F(RunSearchTest, EmptyDataFileDoesNothing) {
  const SearchOutcome out = search(box(1, u"会議"), Mode::And);
  EXPECT_FALSE(out.ran);
  EXPECT_TRUE(view_.shown.empty());
  EXPECT_EQ(view_.hidden, 0);
}

TEST_F(RunSearchTest, MarksAreWrittenOnlyWhereTheyChange) {
  add(sample_mails());
  sqlite3* handle = data_.connection()->handle();
  SearchOutcome out = search(box(2, u"info"), Mode::And);
  EXPECT_EQ(out.marks.written, 3);
  EXPECT_EQ(out.marks.hits, 3);
  EXPECT_EQ(marks(), (std::vector<int>{0, 1, 0, 1, 1}));
  // SQLite counts the rows changed since the connection was opened, so this checks the written
  // count independently of what the search reports.
  const int changes = sqlite3_total_changes(handle);
  out = search(box(2, u"info"), Mode::And);
  EXPECT_EQ(out.marks.written, 0);
  EXPECT_EQ(sqlite3_total_changes(handle), changes);
  // The subject condition drops IDs 4 and 5, so just these two marks go from 1 to 0; ID 2 keeps
  // its 1 and is not written.
  out = search(box(2, u"info", 1, u"会議"), Mode::And);
  EXPECT_EQ(out.marks.written, 2);
  EXPECT_EQ(sqlite3_total_changes(handle), changes + 2);
  EXPECT_EQ(marks(), (std::vector<int>{0, 1, 0, 0, 0}));
}

// Marks set from outside as another true value (-1 as older files keep it, 2) in a file of the
// earlier layout are rewritten as 1 or 0, so that the hits view ([Flg] = true) shows exactly the
// hits; by the plain scan and by the word index.
TEST_F(RunSearchTest, MarksOfOtherTrueValuesAreRewritten) {
  use_earlier_layout();
  add(sample_mails());
  db::Connection& c = *data_.connection();
  on_both_paths([&] {
    // ID 1: no hit; 2, 4, 5: hits ("info" in 差出人).
    c.exec(
        "UPDATE \"ログ\" SET \"Flg\" = CASE ID WHEN 1 THEN -1 WHEN 2 THEN -1 WHEN 3 THEN 0 WHEN 4 THEN 2 ELSE 1 END");
    c.note_change();
    SearchOutcome out = search(box(2, u"info"), Mode::Or);
    EXPECT_EQ(out.marks.hits, 3);
    EXPECT_EQ(out.marks.written, 3);
    EXPECT_EQ(view_ids(), (std::vector<std::int64_t>{2, 4, 5}));
    std::vector<std::int64_t> stored;
    db::Statement s = c.prepare("SELECT \"Flg\" FROM \"ログ\" ORDER BY ID");
    while (s.step()) stored.push_back(s.column_int64(0));
    EXPECT_EQ(stored, (std::vector<std::int64_t>{0, 1, 0, 1, 1}));
  });
}

// Another program holding the data file's write lock (a transaction of its own).
class WriteLock {
 public:
  explicit WriteLock(const std::filesystem::path& file) {
    sqlite3_open(file.c_str(), &db_);
    sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  }
  ~WriteLock() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST_F(RunSearchTest, MarksThatCannotBeWrittenGiveTheCauseAndNoResult) {
  add(sample_mails());
  const std::vector<int> before = marks();
  struct Case {
    const char* name;
    int error;
    std::function<std::shared_ptr<void>()> make_trouble;  // the trouble lasts while the result lives
  };
  const std::vector<Case> cases = {
      {"another program writes the file", db::err::kCannotOpen,
       [&] { return std::make_shared<WriteLock>(dir_ / "Kel.mdb"); }},
      {"the file takes no writes", db::err::kReadOnly,
       [&]() -> std::shared_ptr<void> {
         data_.execute("PRAGMA query_only = 1");
         return std::shared_ptr<void>(nullptr, [&](void*) { data_.execute("PRAGMA query_only = 0"); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.messages.clear();
    view_.hidden = 0;
    bound_ = false;
    SearchOutcome out;
    {
      const auto trouble = c.make_trouble();
      out = search(box(2, u"info"), Mode::And);
    }
    EXPECT_TRUE(out.failed);
    EXPECT_FALSE(bound_);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].rfind(std::u16string(kSearchFailedMessage) + u"\r", 0), 0u);
    EXPECT_NE(ui_.messages[0].find(db::describe_error(c.error)), std::u16string::npos);
    EXPECT_EQ(view_.hidden, 1);
    EXPECT_EQ(marks(), before);
  }
  // Without the trouble the same search runs.
  ui_.messages.clear();
  const SearchOutcome out = search(box(2, u"info"), Mode::And);
  EXPECT_FALSE(out.failed);
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(out.marks.hits, 3);
}

TEST_F(RunSearchTest, StopEndsThePassWithTheFilterStillApplied) {
  std::vector<Mail> mails(1000);
  for (std::size_t i = 0; i < mails.size(); ++i) {
    mails[i].subject = i % 2 == 0 ? u"even" : u"odd";
    mails[i].flag = true;  // marks of an earlier search
  }
  add(mails);
  view_.stop_at_event = 1;  // the first progress call after the panel was shown
  const SearchOutcome out = search(box(1, u"odd"), Mode::And);
  EXPECT_TRUE(out.marks.stopped);
  EXPECT_EQ(out.marks.visited, kMarkBlock);
  EXPECT_EQ(stopFlag.load(), 0);
  const std::vector<int> m = marks();
  for (std::size_t i = 0; i < m.size(); ++i) {
    // Within the first block the marks are new: odd positions hold "odd" and get 1, even ones get
    // 0. Records after the block were not visited and keep the 1 they were stored with.
    const int expected = i < static_cast<std::size_t>(kMarkBlock) ? static_cast<int>(i % 2) : 1;
    ASSERT_EQ(m[i], expected) << i;
  }
  EXPECT_EQ(base_.filter(), u"[Flg] = true");
  // Half of the visited block are hits, and the unvisited rest still shows through its old marks.
  EXPECT_EQ(view_ids().size(), static_cast<std::size_t>(kMarkBlock / 2 + 1000 - kMarkBlock));
}

// When most marks change, the marks' table is written anew; a STOP there leaves what writing the
// changes one by one leaves: the records before the first change not written have the new marks,
// the others their earlier ones.
TEST_F(RunSearchTest, StopWhileTheMarksAreWrittenAnewKeepsTheEarlierMarksBehindIt) {
  std::vector<Mail> mails(20000);
  for (std::size_t i = 0; i < mails.size(); ++i) mails[i].subject = i % 2 == 0 ? u"even" : u"odd";
  add(mails);
  ASSERT_FALSE(search(box(1, u"odd"), Mode::And).marks.stopped);  // builds the index
  const auto mark_all = [&] {
    data_.execute("INSERT OR IGNORE INTO \"kel_mark\" (\"id\") SELECT rowid FROM \"kel_mail\"");
  };
  bool partly = false;
  for (int k = 1; k < 40 && !partly; ++k) {
    mark_all();
    view_.stop_at_event = view_.events + k;
    const SearchOutcome out = search(box(1, u"odd"), Mode::And);
    stopFlag.store(0);
    const std::vector<int> m = marks();
    ASSERT_EQ(m.size(), mails.size());
    // The first record (0-based) that still has its earlier mark although the search clears it.
    std::size_t boundary = m.size();
    for (std::size_t i = 0; i < m.size(); ++i)
      if (i % 2 == 0 && m[i] == 1) {
        boundary = i;
        break;
      }
    for (std::size_t i = 0; i < m.size(); ++i) ASSERT_EQ(m[i], i < boundary ? static_cast<int>(i % 2) : 1) << i;
    if (!out.marks.stopped) {
      EXPECT_EQ(boundary, m.size());
      break;
    }
    partly = boundary > 0 && boundary < m.size();
    // Changes are written in blocks: the boundary is the first change of a block.
    if (partly) {
      EXPECT_EQ((boundary / 2) % (static_cast<std::size_t>(kMarkBlock) * 16), 0u);
    }
  }
  EXPECT_TRUE(partly);
}

TEST_F(RunSearchTest, StopPressedBeforeTheSearchDoesNotStopIt) {
  add(sample_mails());
  // A STOP left over from before must be cleared when the search starts, or the pass would end
  // early.
  stopFlag.store(1);
  const SearchOutcome out = search(box(2, u"info"), Mode::And);
  EXPECT_FALSE(out.marks.stopped);
  EXPECT_EQ(view_ids(), (std::vector<std::int64_t>{2, 4, 5}));
}

// Random records and random terms: the marks equal those of the plain scan.
TEST_F(RunSearchTest, MarksEqualThePlainScanOnRandomData) {
  const std::u16string alphabet[] = {u"a",  u"A", u"ａ", u"b", u"カ",     u"か", u"ｶ",  u"ﾞ",  u"ガ", u"会",
                                     u"議", u" ", u"ー", u"ｰ", u"\u3000", u"1",  u"漢", u"字", u"x",  u"〜",
                                     u"～", u"~", u"￡", u"£", u"Ü",      u"ü",  u"Ж",  u"ж",  u"ς",  u"σ"};
  std::mt19937 random(7);
  auto pick_text = [&](int max_length) {
    std::u16string t;
    const int n = static_cast<int>(random() % static_cast<unsigned>(max_length + 1));
    for (int i = 0; i < n; ++i) t += alphabet[random() % std::size(alphabet)];
    return t;
  };
  std::vector<Mail> mails(300);
  for (Mail& m : mails) {
    m.subject = pick_text(12);
    m.sender = pick_text(6);
    m.to = pick_text(6);
    m.body = pick_text(40);
    if (random() % 3 == 0)
      m.date = u"2003/0" + std::u16string(1, static_cast<char16_t>(u'1' + random() % 9)) + u"/15 1:02:03";
    m.flag = random() % 2 == 0;
  }
  add(mails);
  for (int round = 0; round < 60; ++round) {
    BoxTexts boxes;
    for (auto& b : boxes) {
      if (random() % 3 == 0) b = pick_text(4);
    }
    if (random() % 4 == 0) boxes[3] = random() % 2 ? u"/0" : u"1:02";
    const Mode mode = random() % 2 ? Mode::And : Mode::Or;
    const bool case_sensitive = random() % 2 == 0;
    const Conditions conditions = collect_Conditions(boxes, mode);
    if (conditions.empty()) continue;
    const std::vector<int> expected = plain_scan(data_, conditions, mode == Mode::And, !case_sensitive);
    search(boxes, mode, case_sensitive);
    ASSERT_EQ(marks(), expected) << "round " << round;
  }
}

}  // namespace
}  // namespace kel::search::test
