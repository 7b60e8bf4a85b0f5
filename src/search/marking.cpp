#include "search/marking.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "db/connection.h"
#include "db/db_error.h"
#include "db/marks.h"
#include "search/index_build.h"
#include "search/index_search.h"
#include "search/matcher.h"

namespace kel::search {
namespace {

// The marks are derived from the records, so their commit need not wait for the disk: in WAL mode
// a power cut can then lose the marks of the last search, never damage the file, and the next full
// commit syncs them with it. Copying the journal into the file (with its sync) is left to a thread
// of its own after the pass. The settings are the connection's and go back when the pass ends.
class RelaxedSync {
 public:
  explicit RelaxedSync(db::Connection& c) : c_(c) {
    c_.wait_for_checkpoint();  // so that the journal starts over rather than grows
    db::Statement s = c_.prepare("PRAGMA journal_mode");
    relaxed_ = s.step() && s.column_bytes(0) == "wal";
    if (relaxed_) {
      c_.exec("PRAGMA synchronous=NORMAL");
      c_.exec("PRAGMA wal_autocheckpoint=0");
      changes_before_ = sqlite3_total_changes64(c_.handle());
    }
  }
  ~RelaxedSync() {
    if (!relaxed_) return;
    sqlite3_exec(c_.handle(), "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_exec(c_.handle(), "PRAGMA wal_autocheckpoint=1000", nullptr, nullptr, nullptr);
    // A pass that changed no mark left nothing in the journal to copy.
    if (sqlite3_total_changes64(c_.handle()) != changes_before_) c_.checkpoint_in_background();
  }
  RelaxedSync(const RelaxedSync&) = delete;
  RelaxedSync& operator=(const RelaxedSync&) = delete;

 private:
  db::Connection& c_;
  bool relaxed_ = false;
  sqlite3_int64 changes_before_ = 0;
};

// From how many changed marks the marks' table may be written anew.
constexpr std::size_t kRewriteFrom = 4096;

// Writes the marks that differ from `hits` (sorted ids) in id order, in blocks between which the
// progress is shown and STOP is seen.
MarkCounts write_Marks(ProgressBar& frm, db::Database& data, const IdList& hits) {
  db::Connection& c = *data.connection();
  const auto table = c.table(u"ログ");
  MarkCounts counts;
  IdList marked;
  IdList odd;  // marked, but not with the value the search writes (1): set from outside
  std::int64_t total = 0, min_id = 0, max_id = 0;
  {
    db::Statement s =
        c.prepare("SELECT count(*), coalesce(min(rowid), 0), coalesce(max(rowid), 0) FROM " + table->quoted_name);
    if (s.step()) {
      total = s.column_int64(0);
      min_id = s.column_int64(1);
      max_id = s.column_int64(2);
    }
  }
  db::read_MarkedIds(c, *table, marked, odd);
  std::vector<std::pair<std::int64_t, int>> changes;
  {
    std::size_t i = 0, j = 0;
    while (i < hits.size() || j < marked.size()) {
      if (j == marked.size() || (i < hits.size() && hits[i] < marked[j])) {
        changes.emplace_back(hits[i++], 1);
      } else if (i == hits.size() || marked[j] < hits[i]) {
        changes.emplace_back(marked[j++], 0);
      } else {
        // A hit whose mark is another true value (-1, 2) gets the 1 that the filter of the hits asks for.
        if (std::binary_search(odd.begin(), odd.end(), hits[i])) changes.emplace_back(hits[i], 1);
        ++i;
        ++j;
      }
    }
  }
  const bool own_transaction = !data.in_transaction();
  std::optional<RelaxedSync> relaxed;
  if (own_transaction) relaxed.emplace(c);
  if (own_transaction) data.begin_transaction();
  try {
    db::MarkWriter marks(c, *table);
    std::vector<std::int64_t> to_set, to_clear;
    // When most of the marks change, the marks' table is written anew in id order (appending is
    // several times cheaper than finding each id's place): emptied, then each block appends the
    // hits up to where the next block starts; a STOP appends the earlier marks from there on, so
    // that the table holds what writing the changes one by one would have left.
    const bool anew = table->mark_field >= 0 && changes.size() >= kRewriteFrom && hits.size() < 3 * changes.size();
    auto hit_at = hits.begin();
    if (anew) c.exec("DELETE FROM " + table->mark_table);
    std::size_t done = 0;
    while (done < changes.size()) {
      const std::size_t end = std::min(changes.size(), done + static_cast<std::size_t>(kMarkBlock) * 16);
      to_set.clear();
      to_clear.clear();
      if (anew) {
        const auto up_to = end < changes.size() ? std::lower_bound(hit_at, hits.end(), changes[end].first) : hits.end();
        to_set.assign(hit_at, up_to);
        hit_at = up_to;
        marks.write_all(to_set, true);
        counts.written += static_cast<std::int64_t>(end - done);
        done = end;
      } else {
        // The block's marks, many to a statement: what is written before the next STOP check is
        // the same as one by one.
        for (; done < end; ++done) (changes[done].second != 0 ? to_set : to_clear).push_back(changes[done].first);
        counts.written += marks.write_all(to_set, true) + marks.write_all(to_clear, false);
      }
      c.note_change();
      if (done == changes.size()) break;
      // Where the pass stands: the share of the id range behind it.
      const std::int64_t at = changes[done].first;
      const double share =
          max_id > min_id ? static_cast<double>(at - min_id) / static_cast<double>(max_id - min_id) : 1.0;
      frm.dsp_ProgressBar(static_cast<std::int32_t>(share * static_cast<double>(total)), 0);
      if (stopFlag.load() != 0) {
        if (anew) marks.write_all(IdList(std::lower_bound(marked.begin(), marked.end(), at), marked.end()), true);
        // The records before the first mark not yet written are the ones visited.
        stopFlag.store(0);
        counts.stopped = true;
        counts.hits = std::lower_bound(hits.begin(), hits.end(), at) - hits.begin();
        counts.visited = static_cast<std::int64_t>(share * static_cast<double>(total));
        if (own_transaction) data.commit();
        return counts;
      }
    }
    if (own_transaction) data.commit();
  } catch (...) {
    if (own_transaction) data.rollback();
    throw;
  }
  frm.dsp_ProgressBar(-1, 0);
  counts.hits = static_cast<std::int64_t>(hits.size());
  counts.visited = total;
  return counts;
}

MarkCounts mark_Hits(ProgressBar& frm, db::Database& data, const Conditions& jyouken, std::size_t setsw, int chk_and,
                     int chk_or, bool fold) {
  stopFlag.store(0);
  bool stopped = false;
  const auto started = std::chrono::steady_clock::now();
  const auto seconds_since = [](std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  };
  // An index that is missing or far behind is built first, with the panel showing that step (it
  // may take a while on a large file); then the panel is the search's again.
  const IndexWork work = index_WorkBeforeSearch(data, jyouken, setsw, chk_and, chk_or);
  if (work != IndexWork::None) {
    const std::int32_t total = frm.total();
    bool built = true;
    try {
      built = run_IndexWork(frm, data, work);
    } catch (const db::DbError&) {
      // A file that cannot take the index is read record by record.
      frm.dsp_ProgressBar(ProgressBar::kStart, total);
      frm.set_Label(u"");
      return scan_Marks(frm, data, jyouken, setsw, chk_and, chk_or, fold);
    }
    frm.dsp_ProgressBar(ProgressBar::kStart, total);
    frm.set_Label(u"");
    if (!built) {
      // STOP while the index was built: no mark is written; the blocks built stay for the next search.
      MarkCounts counts;
      counts.stopped = true;
      return counts;
    }
  }
  const auto hits = find_IndexedHits(
      data, jyouken, setsw, chk_and, chk_or, fold,
      [&] {
        frm.dsp_ProgressBar(0, 0);
        return stopFlag.load() != 0;
      },
      &stopped);
  if (stopped) {
    stopFlag.store(0);
    MarkCounts counts;
    counts.stopped = true;
    return counts;
  }
  const double find_seconds = seconds_since(started);
  const auto writing = std::chrono::steady_clock::now();
  MarkCounts counts =
      hits ? write_Marks(frm, data, *hits) : scan_Marks(frm, data, jyouken, setsw, chk_and, chk_or, fold);
  counts.find_seconds = find_seconds;
  counts.write_seconds = seconds_since(writing);
  return counts;
}

}  // namespace

MarkCounts scan_Marks(ProgressBar& frm, db::Database& data, const Conditions& jyouken, std::size_t setsw, int chk_and,
                      int chk_or, bool fold) {
  stopFlag.store(0);
  db::Connection& c = *data.connection();
  const auto table = c.table(u"ログ");
  RecordMatcher matcher(*table, jyouken, setsw, chk_and, chk_or, fold);

  // The mark as 0 or 1; any other true value (-1, 2, set from outside) as -1, which differs from
  // both hit values, so that it is rewritten as the filter of the hits ([Flg] = true, 1) needs it.
  std::string sql = "SELECT rowid, " + db::mark_value_sql(*table);
  if (matcher.column_count() > 0) sql += ", " + matcher.select_list();
  sql += " FROM " + table->quoted_name + " WHERE rowid > ?1 ORDER BY rowid LIMIT ?2";

  const bool own_transaction = !data.in_transaction();
  std::optional<RelaxedSync> relaxed;
  if (own_transaction) relaxed.emplace(c);
  if (own_transaction) data.begin_transaction();
  MarkCounts counts;
  try {
    std::int64_t after = 0;
    std::vector<std::pair<std::int64_t, int>> changes;
    while (true) {
      changes.clear();
      std::int64_t rows = 0;
      {
        db::Statement s = c.prepare(sql);
        s.bind_int64(1, after);
        s.bind_int64(2, kMarkBlock);
        while (s.step()) {
          ++rows;
          after = s.column_int64(0);
          const int mark = static_cast<int>(s.column_int64(1));
          const int value = matcher.hit(s, 2);
          counts.hits += value;
          if (value != mark) changes.emplace_back(after, value);
        }
      }
      db::MarkWriter marks(c, *table);
      for (const auto& [row, value] : changes) marks.write(row, value != 0);
      if (!changes.empty()) c.note_change();
      counts.written += static_cast<std::int64_t>(changes.size());
      counts.visited += rows;
      const bool last = rows < kMarkBlock;
      frm.dsp_ProgressBar(last ? -1 : static_cast<std::int32_t>(counts.visited), 0);
      if (stopFlag.load() != 0) {
        stopFlag.store(0);
        counts.stopped = true;
        break;
      }
      if (last) break;
    }
    if (own_transaction) data.commit();
  } catch (...) {
    if (own_transaction) data.rollback();
    throw;
  }
  return counts;
}

MarkCounts Kensaku(ProgressBar& frm, db::Database& MySet, const Conditions& jyouken, std::size_t setsw, int chk_and,
                   int chk_or) {
  return mark_Hits(frm, MySet, jyouken, setsw, chk_and, chk_or, true);
}

MarkCounts kensaku_CaseSensitive(ProgressBar& frm, db::Database& MySet, const Conditions& jyouken, std::size_t setsw,
                                 int chk_and, int chk_or) {
  return mark_Hits(frm, MySet, jyouken, setsw, chk_and, chk_or, false);
}

}  // namespace kel::search
