#pragma once
// Building the word index (search/word_index.h) as a step of a longer run, with the progress panel
// labelled so that the step is not taken for the run starting again: at the first search of a file
// that lacks it, after an import, after compaction and repair, after the legacy conversion.
//
// The index is built in blocks of records, each a generation written in its own transaction; the
// panel moves after each block. STOP (stopFlag) ends the step after the block being written: the
// blocks written stay, whole, and cover the records up to the last of them; the records beyond are
// read by the search, and the next search or import goes on from there. No part of a block is
// ever written, so no search ever answers from an index that holds part of a record set.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/progress.h"
#include "db/database.h"
#include "search/conditions.h"

namespace kel::search {

inline constexpr std::u16string_view kIndexBuildLabel = u"検索用の索引を作成しています";
inline constexpr std::u16string_view kIndexUpdateLabel = u"検索用の索引を更新しています";

// What the index needs before a search can use it.
enum class IndexWork {
  None,     // current enough (or the search will not use it)
  Update,   // many records beyond it: blocks for them are added
  Rebuild,  // missing, of an earlier layout, or many records changed since: built anew
};

// The work the index needs before an AND / OR search with these conditions uses it (the rules of
// find_IndexedHits, index_Policy()). None for a data file the index is not used for.
IndexWork index_WorkBeforeSearch(db::Database& data, const Conditions& jyouken, std::size_t setsw, int chk_and,
                                 int chk_or);

// Runs `work` on the index of `data` with the progress panel: -3 with the number of records to
// index, the label (kIndexBuildLabel for a rebuild, else kIndexUpdateLabel), after each block the
// records done. The panel is not hidden: the caller goes on with it or ends it. stopFlag is
// cleared first; STOP ends the step as above, clears the flag and gives false. Throws db::DbError.
bool run_IndexWork(ProgressBar& frm, db::Database& data, IndexWork work);

// The index of the data file at `path` built anew (a file just rebuilt or converted, which nothing
// else has open), when the file holds at least index_Policy().min_records records: the panel as
// run_IndexWork shows it. False when STOP ended it. Throws db::DbError.
bool build_IndexOfFile(ProgressBar& frm, const std::filesystem::path& path);

}  // namespace kel::search
