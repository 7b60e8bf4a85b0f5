// Search timings over a data file of generated mails (bench/mailgen.h):
//   search_bench --data FILE [--list | --rare | --pairs]
// runs AND and OR searches of one and three terms of one, two and four characters (kanji, kana,
// ASCII; common to rare words of the generator's vocabulary), case-insensitive and exact, each
// timed from the start of the search to the view of the hits opened (run_Search, as the search
// window runs it), and checks the marks of every search against a plain reading of every record
// done beforehand. The first search brings the word index up to date (its time and the file's
// growth are printed). --list also times the result list of 10,000 records. --rare runs only the
// searches for rare words, one after another, twice. --pairs times each case-insensitive search
// and its exact twin from the same start (no record marked, so each marks all of its hits) and
// prints their ratio: in the main table the two follow different searches and so change
// different numbers of marks.
// Without --data: Google Benchmark timings of the folding.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/display_config.h"
#include "core/progress.h"
#include "core/user_interface.h"
#include "db/connection.h"
#include "db/database.h"
#include "db/marks.h"
#include "jcode/utf8.h"
#include "mailgen.h"
#include "search/fold.h"
#include "search/result_list.h"
#include "search/run_search.h"
#include "search/word_index.h"

namespace {

namespace fs = std::filesystem;
using namespace kel;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Query {
  search::BoxTexts boxes;
  search::Mode mode;
  bool case_sensitive;
  std::string label;
};

// A word of the vocabulary from rank `from` on, of `length` characters, whose first character is
// of the kind asked for (0 kanji, 1 kana, 2 ASCII); ASCII words without their blanks.
std::u16string pick_word(std::size_t from, std::size_t length, int kind) {
  const auto& v = mailgen::vocabulary();
  for (std::size_t i = from; i < v.size(); ++i) {
    std::u16string w = v.word(i);
    if (kind == 2) {
      if (w.front() != u' ') continue;
      w = w.substr(1, w.size() - 2);
    }
    const char16_t c = w.front();
    const int k = c < 0x80 ? 2 : (c >= 0x3040 && c < 0x3100) ? 1 : (c >= 0x4E00 && c < 0xA000) ? 0 : -1;
    if (k != kind || w.size() < length) continue;
    return w.substr(0, length);
  }
  return u"?";
}

class QuietUi : public UserInterface {
 public:
  void message(const std::u16string& text, MessageIcon) override {
    std::fprintf(stderr, "message: %s\n", utf8::from_utf16(text).c_str());
  }
  Answer question(const std::u16string&, Answer a, MessageIcon) override { return a; }
  std::optional<std::u16string> input(const std::u16string&, const std::u16string&, const std::u16string&) override {
    return std::nullopt;
  }
};

std::vector<Query> make_queries() {
  std::vector<Query> q;
  const char* kinds[] = {"kanji", "kana", "ASCII"};
  for (int kind = 0; kind < 3; ++kind) {
    for (std::size_t length : {1, 2, 4}) {
      for (std::size_t rank : {0, 300, 3000}) {
        const std::u16string w = pick_word(rank, length, kind);
        if (w == u"?") continue;
        char label[96];
        std::snprintf(label, sizeof label, "%s, %zu char, rank>=%zu", kinds[kind], length, rank);
        q.push_back({{w}, search::Mode::And, false, label});
      }
    }
  }
  // Three terms in the body, AND and OR; across three boxes.
  const std::u16string three = pick_word(100, 2, 0) + u" " + pick_word(50, 2, 1) + u" " + pick_word(20, 4, 2);
  q.push_back({{three}, search::Mode::And, false, "3 terms in 内容, AND"});
  q.push_back({{three}, search::Mode::Or, false, "3 terms in 内容, OR"});
  q.push_back({{pick_word(1000, 2, 0), pick_word(10, 2, 0), u"", u"", pick_word(0, 1, 0)},
               search::Mode::And,
               false,
               "3 boxes, AND"});
  q.push_back({{pick_word(1000, 2, 0), pick_word(10, 2, 0), u"", u"", pick_word(0, 1, 0)},
               search::Mode::Or,
               false,
               "3 boxes, OR"});
  // The same searches compared exactly.
  const std::size_t n = q.size();
  for (std::size_t i = 0; i < n; ++i) {
    Query e = q[i];
    e.case_sensitive = true;
    e.label += ", exact";
    q.push_back(e);
  }
  return q;
}

// The hits of every query, by reading every record once and comparing folded UTF-16 texts.
std::vector<std::vector<std::int64_t>> plain_scan(db::Database& data, const std::vector<Query>& queries) {
  std::vector<std::vector<std::int64_t>> hits(queries.size());
  std::vector<search::Conditions> conditions;
  for (const Query& q : queries) {
    search::Conditions c = search::collect_Conditions(q.boxes, q.mode);
    for (auto& t : c) t.term = q.case_sensitive ? search::fold_TwinText(t.term) : search::fold_Text(t.term);
    conditions.push_back(c);
  }
  db::RecordSet all = data.open_record_set(u"ログ");
  std::array<std::u16string, 5> raw, folded;
  std::array<bool, 5> present{};
  for (all.move_first(); all.has_current(); all.move_next()) {
    for (std::size_t f = 0; f < 5; ++f) {
      const db::Value v = all.value(search::kBoxFields[f]);
      present[f] = !v.is_null();
      raw[f] = search::fold_TwinText(v.to_text());  // the exact search folds the twins alone
      folded[f] = search::fold_Text(raw[f]);
    }
    const std::int64_t id = all.value(u"ID").integer();
    for (std::size_t i = 0; i < queries.size(); ++i) {
      const bool and_mode = queries[i].mode == search::Mode::And;
      bool hit = and_mode;
      for (const auto& c : conditions[i]) {
        if (c.term.empty()) continue;
        std::size_t f = 0;
        while (search::kBoxFields[f] != c.field) ++f;
        const bool found =
            present[f] && (queries[i].case_sensitive ? raw[f] : folded[f]).find(c.term) != std::u16string::npos;
        if (found && !and_mode) {
          hit = true;
          break;
        }
        if (!found && and_mode) {
          hit = false;
          break;
        }
      }
      if (hit) hits[i].push_back(id);
    }
  }
  return hits;
}

std::vector<std::int64_t> marked_ids(db::Database& data) {
  std::vector<std::int64_t> ids, odd;
  db::Connection& c = *data.connection();
  db::read_MarkedIds(c, *c.table(u"ログ"), ids, odd);
  return ids;
}

// Searches for rare words one after another (each one's hits replace the last one's few marks), as
// a person looks up one thing after another; the marks of these queries are checked in the full run.
int run_rare_sequence(const std::string& path) {
  db::Database data = db::Database::open(path);
  db::RecordSet base = data.open_record_set(u"ログ");
  NullProgressView view;
  ProgressBar bar(view);
  QuietUi ui;
  std::vector<Query> rare;
  for (const Query& q : make_queries()) {
    // Words of two and four characters from the rare end of the vocabulary (two ASCII letters are
    // still common: left out).
    const bool rare_rank = q.label.find("rank>=3000") != std::string::npos;
    const bool long_enough = q.label.find(" 4 char") != std::string::npos ||
                             (q.label.find(" 2 char") != std::string::npos && q.label.rfind("ASCII", 0) != 0);
    if (rare_rank && long_enough) rare.push_back(q);
  }
  std::printf("%-8s %-6s %-6s %-6s %-40s %-28s %9s %9s\n", "time s", "find", "marks", "settle", "search", "terms",
              "hits", "changed");
  for (int round = 0; round < 2; ++round) {
    for (const Query& q : rare) {
      auto t = Clock::now();
      data.connection()->wait_for_checkpoint();
      const double settle = seconds_since(t);
      std::u16string sort_text;
      std::int64_t shown = 0;
      search::SearchRequest request{q.boxes, q.mode, q.case_sensitive, u"[ID] Asc"};
      t = Clock::now();
      const auto outcome = search::run_Search(ui, bar, data, base, request, sort_text, [&] {
        db::RecordSet v = base.open_record_set();
        shown = v.record_count();
        return true;
      });
      const double s = seconds_since(t);
      std::printf("%-8.3f %-6.2f %-6.2f %-6.2f %-40s %-28s %9lld %9lld\n", s, outcome.marks.find_seconds,
                  outcome.marks.write_seconds, settle, q.label.c_str(), utf8::from_utf16(q.boxes[0]).c_str(),
                  static_cast<long long>(shown), static_cast<long long>(outcome.marks.written));
      std::fflush(stdout);
    }
  }
  return 0;
}

int run_pairs(const std::string& path) {
  db::Database data = db::Database::open(path);
  db::RecordSet base = data.open_record_set(u"ログ");
  NullProgressView view;
  ProgressBar bar(view);
  QuietUi ui;
  auto timed = [&](const Query& q) {
    std::u16string sort_text;
    search::SearchRequest request{q.boxes, q.mode, q.case_sensitive, u"[ID] Asc"};
    data.connection()->wait_for_checkpoint();
    const auto t = Clock::now();
    search::run_Search(ui, bar, data, base, request, sort_text, [&] {
      db::RecordSet v = base.open_record_set();
      (void)v.record_count();
      return true;
    });
    return seconds_since(t);
  };
  const Query none{{u"zzzz"}, search::Mode::And, false, ""};  // a search without hits clears every mark
  const std::vector<Query> queries = make_queries();
  const std::size_t n = queries.size() / 2;
  std::printf("%-40s %-28s %9s %9s %6s\n", "search (from no marks)", "terms", "folded s", "exact s", "ratio");
  double worst = 0;
  for (std::size_t i = 0; i < n; ++i) {
    timed(none);
    const double folded = timed(queries[i]);
    timed(none);
    const double exact = timed(queries[i + n]);
    worst = std::max(worst, exact / folded);
    std::printf("%-40s %-28s %9.3f %9.3f %6.2f\n", queries[i].label.c_str(),
                utf8::from_utf16(queries[i].boxes[0]).c_str(), folded, exact, exact / folded);
    std::fflush(stdout);
  }
  std::printf("highest ratio exact / case-insensitive: %.2f\n", worst);
  return 0;
}

int run_file(const std::string& path, bool list) {
  const auto size_before = fs::file_size(path);
  db::Database data = db::Database::open(path);
  db::RecordSet base = data.open_record_set(u"ログ");
  NullProgressView view;
  ProgressBar bar(view);
  QuietUi ui;
  std::printf("data file %s: %lld records, %.1f MB\n", path.c_str(), static_cast<long long>(base.record_count()),
              static_cast<double>(size_before) / 1e6);

  const std::vector<Query> queries = make_queries();
  auto t = Clock::now();
  const auto expected = plain_scan(data, queries);
  std::printf("plain reading of every record for %zu searches: %.1f s\n", queries.size(), seconds_since(t));
  std::fflush(stdout);

  auto search = [&](const Query& q, std::int64_t* shown) {
    std::u16string sort_text;
    search::SearchRequest request{q.boxes, q.mode, q.case_sensitive, u"[ID] Asc"};
    const auto outcome = search::run_Search(ui, bar, data, base, request, sort_text, [&] {
      db::RecordSet v = base.open_record_set();
      *shown = v.record_count();
      return true;
    });
    return outcome;
  };
  // The first search brings the index up to date.
  {
    t = Clock::now();
    std::int64_t shown = 0;
    search({{u"zzzz"}, search::Mode::And, false, ""}, &shown);
    const double s = seconds_since(t);
    data.close();
    const auto size_after = fs::file_size(path);
    data = db::Database::open(path);
    base = data.open_record_set(u"ログ");
    std::printf("first search (index brought up to date): %.1f s; file %.1f MB -> %.1f MB (+%.0f%%)\n", s,
                static_cast<double>(size_before) / 1e6, static_cast<double>(size_after) / 1e6,
                100.0 * (static_cast<double>(size_after) / static_cast<double>(size_before) - 1));
  }
  int failures = 0;
  std::printf("%-8s %-6s %-6s %-6s %-40s %-28s %9s %9s %9s  %s\n", "time s", "find", "marks", "settle", "search",
              "terms", "hits", "shown", "changed", "check");
  for (std::size_t i = 0; i < queries.size(); ++i) {
    const Query& q = queries[i];
    std::int64_t shown = 0;
    // The previous search's journal copied into the file first, as during a person's pause.
    t = Clock::now();
    data.connection()->wait_for_checkpoint();
    const double settle = seconds_since(t);
    if (std::getenv("KEL_DEBUG_STMTS")) {
      for (sqlite3_stmt* st = sqlite3_next_stmt(data.connection()->handle(), nullptr); st;
           st = sqlite3_next_stmt(data.connection()->handle(), st))
        if (sqlite3_stmt_busy(st)) std::fprintf(stderr, "busy: %s\n", sqlite3_sql(st));
    }
    t = Clock::now();
    const auto outcome = search(q, &shown);
    const double s = seconds_since(t);
    const bool ok = marked_ids(data) == expected[i] && shown == static_cast<std::int64_t>(expected[i].size());
    failures += ok ? 0 : 1;
    std::u16string terms;
    for (const auto& b : q.boxes)
      if (!b.empty()) terms += (terms.empty() ? u"" : u" | ") + b;
    std::printf("%-8.3f %-6.2f %-6.2f %-6.2f %-40s %-28s %9zu %9lld %9lld  %s\n", s, outcome.marks.find_seconds,
                outcome.marks.write_seconds, settle, q.label.c_str(), utf8::from_utf16(terms).c_str(),
                expected[i].size(), static_cast<long long>(shown), static_cast<long long>(outcome.marks.written),
                ok ? "same as plain reading" : "DIFFERENT");
    std::fflush(stdout);
  }
  if (list) {
    // A view of 10,000 records: the marks of the first 10,000 set, all others cleared.
    data.execute("DELETE FROM \"kel_mark\"");
    data.execute("INSERT INTO \"kel_mark\" (\"id\") SELECT rowid FROM \"kel_mail\" WHERE rowid <= 10000");
    base.set_filter(u"[Flg] = true");
    DisplayConfig config;
    set_DisplayDefaults(config);
    t = Clock::now();
    const auto text = search::run_ResultList(ui, bar, base, config);
    std::printf("result list of 10,000 records: %.3f s, %zu characters\n", seconds_since(t), text ? text->size() : 0);
  }
  std::printf("%d searches differ from the plain reading\n", failures);
  return failures == 0 ? 0 : 1;
}

void BM_FoldText(benchmark::State& state) {
  mailgen::Random r(3);
  const std::u16string text = mailgen::japanese_phrase(r, 400);
  for (auto _ : state) benchmark::DoNotOptimize(search::fold_Text(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(BM_FoldText);

}  // namespace

int main(int argc, char** argv) {
  std::string data;
  bool list = false, rare = false, pairs = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) data = argv[++i];
    if (a == "--list") list = true;
    if (a == "--rare") rare = true;
    if (a == "--pairs") pairs = true;
  }
  if (!data.empty()) return pairs ? run_pairs(data) : rare ? run_rare_sequence(data) : run_file(data, list);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
