#include "search/index_search.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include "db/connection.h"
#include "db/db_error.h"
#include "search/fold.h"
#include "search/index_build.h"
#include "search/matcher.h"

namespace kel::search {
namespace {

IdList intersect(const IdList& a, const IdList& b) {
  IdList out;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}
IdList unite(const IdList& a, const IdList& b) {
  IdList out;
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}
IdList subtract(const IdList& a, const IdList& b) {
  IdList out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// The records that hold the character as stored, or its twin (the exact search folds the twins).
IdList read_StoredCharacter(db::Connection& c, int field, char16_t ch) {
  IdList ids = read_Postings(c, exact_Key(field, ch));
  if (const char16_t twin = twin_Of(ch)) ids = unite(ids, read_Postings(c, exact_Key(field, twin)));
  return ids;
}

// The records in every list of `lists` and in the postings of every key of `keys`.
IdList intersect_All(db::Connection& c, std::vector<std::uint64_t> keys, std::vector<IdList> lists) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  for (std::uint64_t k : keys) lists.push_back(read_Postings(c, k));
  if (lists.empty()) return {};
  std::sort(lists.begin(), lists.end(), [](const IdList& a, const IdList& b) { return a.size() < b.size(); });
  IdList ids = std::move(lists[0]);
  for (std::size_t i = 1; i < lists.size() && !ids.empty(); ++i) ids = intersect(ids, lists[i]);
  return ids;
}

struct TermCandidates {
  bool narrows = false;  // false: any record may hold the term
  bool exact = false;    // the candidates are exactly the records that hold the term
  IdList ids;
};

TermCandidates candidates(db::Connection& c, int field, const std::u16string& term, bool fold) {
  TermCandidates out;
  std::u16string t = fold_Text(term);
  bool exact = false;
  if (fold) {
    exact = t.size() <= 2;
  } else {
    // The folded text of a record holds the folded term unless a voiced mark joined across the
    // term's edge: a kana at its end that the text follows with a mark, a mark at its start.
    exact = term.size() <= 2 && std::all_of(term.begin(), term.end(), fold_Stable);
    std::u16string core(term);
    while (!core.empty() &&
           (core.front() == 0x3099 || core.front() == 0x309A || core.front() == 0xFF9E || core.front() == 0xFF9F))
      core.erase(core.begin());
    if (!core.empty() && fold_Text(std::u16string{core.back(), 0xFF9E}).size() == 1) core.pop_back();
    if (!core.empty() && fold_Text(std::u16string{core.back(), 0xFF9F}).size() == 1) core.pop_back();
    t = fold_Text(core);
  }
  std::vector<std::uint64_t> keys;
  if (!fold && term.size() >= 2) {
    // Each pair of the term from the pairs as stored, or from the folded pairs for two characters
    // that folding leaves alone; then the candidates hold every pair, and a term of two characters
    // is decided.
    const std::u16string stored = fold_TwinText(term);
    bool covered = true;
    for (std::size_t i = 0; i + 1 < stored.size() && covered; ++i) {
      const char16_t a = stored[i], b = stored[i + 1];
      if (fold_Stable(a) && fold_Stable(b)) {
        keys.push_back(bigram_Key(field, a, b));
      } else if (stored_Pair_Kept(a, b)) {
        keys.push_back(stored_Pair_Key(field, a, b));
      } else {
        covered = false;
      }
    }
    if (covered) {
      out.narrows = true;
      out.exact = term.size() == 2;
      out.ids = intersect_All(c, std::move(keys), {});
      return out;
    }
    keys.clear();
  }
  if (t.empty()) return out;
  out.narrows = true;
  out.exact = exact;
  if (!fold && term.size() == 1 && exact_Kept(term[0])) {
    // One character that folding merges with others: the records that hold it (or its twin) as
    // stored.
    out.exact = true;
    out.ids = read_StoredCharacter(c, field, term[0]);
    return out;
  }
  if (t.size() == 1) keys.push_back(unigram_Key(field, t[0]));
  for (std::size_t i = 0; i + 1 < t.size(); ++i) keys.push_back(bigram_Key(field, t[i], t[i + 1]));
  std::vector<IdList> lists;
  if (!fold) {
    // The records must also hold each such character of the term (or its twin) as stored.
    std::u16string kept;
    for (char16_t ch : fold_TwinText(term))
      if (exact_Kept(ch) && kept.find(ch) == std::u16string::npos) kept.push_back(ch);
    for (char16_t ch : kept) lists.push_back(read_StoredCharacter(c, field, ch));
  }
  out.ids = intersect_All(c, std::move(keys), std::move(lists));
  return out;
}

// The highest record id and the number of records of "ログ".
std::pair<std::int64_t, std::int64_t> record_Extent(db::Connection& c) {
  db::Statement s = c.prepare("SELECT coalesce(max(rowid), 0), count(*) FROM " + c.table(u"ログ")->quoted_name);
  if (!s.step()) return {0, 0};
  return {s.column_int64(0), s.column_int64(1)};
}

int box_field(std::u16string_view name) {
  for (std::size_t j = 0; j < kBoxFields.size(); ++j)
    if (kBoxFields[j] == name) return static_cast<int>(j);
  return -1;
}

// One read transaction around many look-ups: without it each look-up is a transaction of its own,
// which takes and gives back the file's locks (system calls that cost more than the look-up).
class ReadTransaction {
 public:
  explicit ReadTransaction(db::Connection& c) : db_(c.handle()) {
    own_ = sqlite3_get_autocommit(db_) != 0 && sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~ReadTransaction() {
    if (own_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  sqlite3* db_;
  bool own_ = false;
};

// Reads the records `ids[first, last)` through `c` and adds the hits to `found`. `stop()` is asked
// every few thousand records; false when it said stop.
bool read_Range(db::Connection& c, const db::TableInfo& table, RecordMatcher& matcher, const std::int64_t* first,
                const std::int64_t* last, IdList& found, const std::function<bool()>& stop) {
  const std::string columns = matcher.column_count() > 0 ? matcher.select_list() : std::string("rowid");
  const ReadTransaction reading(c);  // ends after the statement was given back (reset)
  db::Statement one = c.prepare("SELECT " + columns + " FROM " + table.quoted_name + " WHERE rowid = ?1");
  std::size_t n = 0;
  for (const std::int64_t* id = first; id != last; ++id) {
    sqlite3_reset(one.handle());
    sqlite3_bind_int64(one.handle(), 1, *id);
    const int rc = sqlite3_step(one.handle());
    if (rc == SQLITE_ROW) {
      if (matcher.hit(one, 0) == 1) found.push_back(*id);
    } else if (rc != SQLITE_DONE) {
      c.fail(sqlite3_errcode(c.handle()));
    }
    if (++n % 4096 == 0 && stop()) return false;
  }
  return true;
}

// How many threads read a long list of records: one per core, at most four (the reading is bound by
// the file's pages beyond that).
unsigned reader_Count() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores, 1u, 4u);
}

// The hits among `ids` (sorted), read record by record; nullopt when STOP was pressed. A long list
// is read by several threads, each over a slice of its own: the first by this thread, the others
// over read-only connections of their own (a connection stays in one thread), when the file is not
// in the middle of a transaction whose changes only this connection sees. Should one of those
// connections fail, this thread reads that slice too.
std::optional<IdList> read_Hits(db::Database& data, RecordMatcher& matcher, const IdList& ids,
                                const EventHook& events) {
  db::Connection& c = *data.connection();
  const auto table = c.table(u"ログ");
  const auto stop_here = [&] { return events && events(); };
  const std::int64_t* begin = ids.data();
  const std::int64_t* end = begin + ids.size();
  IdList found;
  const unsigned readers = static_cast<std::int64_t>(ids.size()) >= index_Policy().two_threads_from &&
                                   !data.in_transaction() && !c.path().empty()
                               ? reader_Count()
                               : 1;
  if (readers < 2) {
    if (!read_Range(c, *table, matcher, begin, end, found, stop_here)) return std::nullopt;
    return found;
  }
  // Slice k covers [bounds[k], bounds[k + 1]); slice 0 is this thread's.
  std::vector<const std::int64_t*> bounds(readers + 1);
  for (unsigned k = 0; k <= readers; ++k) bounds[k] = begin + ids.size() * k / readers;
  struct Slice {
    IdList hits;
    bool done = false;
  };
  std::vector<Slice> slices(readers);
  std::vector<RecordMatcher> matchers(readers - 1, matcher);  // each its own state for the row it stands on
  std::atomic<bool> cancel{false};
  std::vector<std::thread> workers;
  for (unsigned k = 1; k < readers; ++k)
    workers.emplace_back([&, k] {
      try {
        auto own = db::Connection::open(c.path(), true);
        const auto own_table = own->table(u"ログ");
        IdList part;
        if (read_Range(*own, *own_table, matchers[k - 1], bounds[k], bounds[k + 1], part,
                       [&] { return cancel.load(); })) {
          slices[k].hits = std::move(part);
          slices[k].done = true;
        }
      } catch (...) {
        // Left to this thread below.
      }
    });
  const auto join_all = [&] {
    for (std::thread& t : workers) t.join();
  };
  bool going_on = true;
  try {
    going_on = read_Range(c, *table, matcher, bounds[0], bounds[1], found, stop_here);
  } catch (...) {
    cancel = true;
    join_all();
    throw;
  }
  if (!going_on) cancel = true;
  join_all();
  if (!going_on) return std::nullopt;
  for (unsigned k = 1; k < readers; ++k) {
    if (!slices[k].done && !read_Range(c, *table, matcher, bounds[k], bounds[k + 1], slices[k].hits, stop_here))
      return std::nullopt;
    found.insert(found.end(), slices[k].hits.begin(), slices[k].hits.end());
  }
  return found;
}

}  // namespace

IndexPolicy& index_Policy() {
  static IndexPolicy policy;
  return policy;
}

bool keep_IndexCurrent(ProgressBar& frm, db::Database& data) {
  db::Connection& c = *data.connection();
  if (c.read_only()) return true;
  try {
    const IndexState state = read_IndexState(c);
    const auto [max_id, count] = record_Extent(c);
    if (!state.present && count < index_Policy().min_records) return true;
    const std::int64_t pending = state.present ? max_id - state.indexed_to : max_id;
    if (pending <= 0) return true;
    // A file without the index (or with one of an earlier layout) gets it built anew.
    const IndexWork work = state.present ? IndexWork::Update : IndexWork::Rebuild;
    if (pending >= kShownIndexWork) {
      // Long enough to be seen: the panel with its own label, after the import's counts.
      try {
        run_IndexWork(frm, data, work);
      } catch (...) {
        frm.dsp_ProgressBar(ProgressBar::kEnd, 0);
        throw;
      }
      frm.dsp_ProgressBar(ProgressBar::kEnd, 0);
      return true;
    }
    stopFlag.store(0);
    const auto progress = [&](std::int64_t) {
      frm.dsp_ProgressBar(0, 0);
      if (stopFlag.load() == 0) return true;
      stopFlag.store(0);
      return false;
    };
    if (work == IndexWork::Update) {
      update_Index(data, progress, index_Policy().block);
    } else {
      rebuild_Index(data, progress, index_Policy().block);
    }
    return true;
  } catch (const db::DbError&) {
    return false;
  }
}

std::optional<IdList> find_IndexedHits(db::Database& data, const Conditions& jyouken, std::size_t setsw, int chk_and,
                                       int chk_or, bool fold, const EventHook& events, bool* stopped) {
  *stopped = false;
  db::Connection& c = *data.connection();
  if (c.read_only()) return std::nullopt;
  const auto table = c.table(u"ログ");
  setsw = std::min(setsw, jyouken.size());
  const bool and_mode = chk_and == -1;
  if (!and_mode && chk_or != -1) return std::nullopt;

  // Which fields the terms name; a field the index does not hold leaves the search to the scan.
  bool any_term = false;
  for (std::size_t i = 0; i < setsw; ++i) {
    if (jyouken[i].term.empty()) continue;
    if (box_field(jyouken[i].field) < 0) return std::nullopt;
    any_term = true;
  }
  if (!any_term) return std::nullopt;

  const auto [max_id, count] = record_Extent(c);
  const IndexPolicy& policy = index_Policy();
  if (count < policy.min_records) return std::nullopt;
  IndexState state = read_IndexState(c);
  try {
    const auto go_on = [&](std::int64_t) {
      if (events && events()) *stopped = true;
      return !*stopped;
    };
    if (!state.present || state.dirty > std::max<std::int64_t>(policy.tail_limit, count / 20)) {
      rebuild_Index(data, go_on, policy.block);
    } else if (max_id - state.indexed_to > policy.tail_limit) {
      update_Index(data, go_on, policy.block);
    }
  } catch (const db::DbError&) {
    return std::nullopt;  // a file that cannot take the index is read record by record
  }
  if (*stopped) return std::nullopt;
  state = read_IndexState(c);
  if (!state.present) return std::nullopt;

  // Candidates of each term from the index.
  std::vector<TermCandidates> terms;
  for (std::size_t i = 0; i < setsw; ++i) {
    if (jyouken[i].term.empty()) continue;
    terms.push_back(candidates(c, box_field(jyouken[i].field), jyouken[i].term, fold));
  }
  IdList candidate, definite;
  bool all_exact = true;
  if (and_mode) {
    bool narrowed = false;
    for (TermCandidates& t : terms) {
      if (!t.narrows) {
        all_exact = false;
        continue;
      }
      all_exact = all_exact && t.exact;
      candidate = narrowed ? intersect(candidate, t.ids) : std::move(t.ids);
      narrowed = true;
    }
    if (!narrowed) return std::nullopt;
    if (all_exact) definite = candidate;
  } else {
    for (TermCandidates& t : terms) {
      if (!t.narrows) return std::nullopt;
      if (t.exact) definite = unite(definite, t.ids);
      candidate = unite(candidate, t.ids);
    }
  }

  // Records the index does not vouch for: changed ones and those beyond it are read whole.
  const IdList dirty = read_DirtyIds(c);
  const auto beyond = std::upper_bound(candidate.begin(), candidate.end(), state.indexed_to);
  candidate.erase(beyond, candidate.end());
  definite.erase(std::upper_bound(definite.begin(), definite.end(), state.indexed_to), definite.end());
  IdList hits = subtract(definite, dirty);
  IdList to_read = subtract(subtract(candidate, definite), dirty);
  to_read = unite(to_read, dirty);
  // Most records to be read one by one, by one thread: reading them all in order is faster.
  const std::int64_t reads = static_cast<std::int64_t>(to_read.size()) + (max_id - state.indexed_to);
  if (static_cast<std::int64_t>(to_read.size()) < policy.two_threads_from && reads * 2 > count) return std::nullopt;

  RecordMatcher matcher(*table, jyouken, setsw, chk_and, chk_or, fold);
  {
    const auto found = read_Hits(data, matcher, to_read, events);
    if (!found) {
      *stopped = true;
      return std::nullopt;
    }
    hits = unite(hits, *found);
  }
  {
    db::Statement tail =
        c.prepare("SELECT rowid" + (matcher.column_count() > 0 ? ", " + matcher.select_list() : std::string()) +
                  " FROM " + table->quoted_name + " WHERE rowid > ?1 ORDER BY rowid");
    tail.bind_int64(1, state.indexed_to);
    IdList found;
    std::size_t n = 0;
    while (tail.step()) {
      if (matcher.hit(tail, 1) == 1) found.push_back(tail.column_int64(0));
      if (++n % 4096 == 0 && events && events()) {
        *stopped = true;
        return std::nullopt;
      }
    }
    hits = unite(hits, found);
  }
  return hits;
}

}  // namespace kel::search
