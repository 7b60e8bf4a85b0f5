/*
 * Decides whether the word index must be built or extended before a search, and runs that work
 * under the progress panel. index_WorkBeforeSearch only reads and returns a verdict, which
 * run_IndexWork carries out, seeing STOP through the shared stopFlag after each block.
 * build_IndexOfFile opens a file itself, rebuilds its index when it holds enough records, then
 * checks that the result is on disk.
 */
#include "search/index_build.h"

#include <algorithm>
#include <limits>
#include <string>
#include <system_error>

#include "db/compaction.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "jcode/utf8.h"
#include "search/index_search.h"
#include "search/word_index.h"

namespace kel::search {
namespace {

// Negative counts become 0, so a count is never taken for one of the panel's negative control
// values such as kStart.
std::int32_t clamp32(std::int64_t n) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, std::numeric_limits<std::int32_t>::max()));
}

struct Extent {
  std::int64_t max_id = 0;
  std::int64_t count = 0;
};

// The two numbers differ where ids have gaps: rows 1, 2 and 9 give max_id 9 and count 3. An empty
// table gives 0 and 0.
Extent record_Extent(db::Connection& c) {
  db::Statement s = c.prepare("SELECT coalesce(max(rowid), 0), count(*) FROM " + c.table(u"ログ")->quoted_name);
  if (!s.step()) return {};
  return {s.column_int64(0), s.column_int64(1)};
}

bool is_box_field(std::u16string_view name) {
  return std::find(kBoxFields.begin(), kBoxFields.end(), name) != kBoxFields.end();
}

}  // namespace

IndexWork index_WorkBeforeSearch(db::Database& data, const Conditions& jyouken, std::size_t setsw, int chk_and,
                                 int chk_or) {
  db::Connection& c = *data.connection();
  if (c.read_only()) return IndexWork::None;
  if (chk_and != -1 && chk_or != -1) return IndexWork::None;
  setsw = std::min(setsw, jyouken.size());
  bool any_term = false;
  for (std::size_t i = 0; i < setsw; ++i) {
    if (jyouken[i].term.empty()) continue;
    if (!is_box_field(jyouken[i].field)) return IndexWork::None;  // the search reads every record
    any_term = true;
  }
  if (!any_term) return IndexWork::None;
  const IndexPolicy& policy = index_Policy();
  const Extent extent = record_Extent(c);
  if (extent.count < policy.min_records) return IndexWork::None;
  const IndexState state = read_IndexState(c);
  // The limit for changed records grows with the file: with tail_limit 20000, a file of 1,000,000
  // records is rebuilt only above 50,000 changes.
  if (!state.present || state.dirty > std::max<std::int64_t>(policy.tail_limit, extent.count / 20))
    return IndexWork::Rebuild;
  if (extent.max_id - state.indexed_to > policy.tail_limit) return IndexWork::Update;
  return IndexWork::None;
}

bool run_IndexWork(ProgressBar& frm, db::Database& data, IndexWork work) {
  if (work == IndexWork::None) return true;
  db::Connection& c = *data.connection();
  const std::int64_t total = work == IndexWork::Update ? update_Work(c, index_Policy().block) : record_Extent(c).max_id;
  stopFlag.store(0);
  frm.dsp_ProgressBar(ProgressBar::kStart, clamp32(total));
  frm.set_Label(std::u16string(work == IndexWork::Rebuild ? kIndexBuildLabel : kIndexUpdateLabel));
  bool stopped = false;
  const auto progress = [&](std::int64_t done) {
    // Nothing done yet (the first block is being read): events only, no estimate from nothing.
    frm.dsp_ProgressBar(clamp32(done), 0);
    if (stopFlag.load() == 0) return true;
    // Cleared here so that the next step of a longer run does not take this STOP for its own.
    stopFlag.store(0);
    stopped = true;
    return false;
  };
  if (work == IndexWork::Rebuild) {
    rebuild_Index(data, progress, index_Policy().block);  // also drops what an earlier layout left
  } else {
    update_Index(data, progress, index_Policy().block);
  }
  return !stopped;
}

bool build_IndexOfFile(ProgressBar& frm, const std::filesystem::path& path) {
  bool complete = true;
  {
    db::Database data = db::Database::open(path);
    if (record_Extent(*data.connection()).count < index_Policy().min_records) return true;
    complete = run_IndexWork(frm, data, IndexWork::Rebuild);
    // Closed before the checks below, which judge what is left on disk.
    data.close();
  }
  // The file must be whole on its own: it is renamed without any journal beside it.
  std::error_code ec;
  const std::filesystem::path wal = path.string() + "-wal";
  // If the size cannot be read, file_size returns its largest value, so that case throws too.
  if (std::filesystem::exists(wal, ec) && std::filesystem::file_size(wal, ec) > 0)
    db::throw_error(db::err::kCannotOpen, utf8::to_utf16(wal.string()));
  if (!db::sync_file(path)) db::throw_error(db::err::kDiskFull, utf8::to_utf16(path.string()));
  return complete;
}

}  // namespace kel::search
