#pragma once
// Marking the hits of an AND or OR search in the Flg field of every record of table "ログ" (the
// narrow table of the marks, or the column "Flg" of a file of the earlier layout: db/marks.h).
//
// The pass walks the records in the order of the base record set (row id) from the first to the
// last. For each record the hit value starts as 1 in AND (chk_and = -1) and 0 in OR; each condition
// with a term is looked for anywhere in the text of its field (the general date form for 日時, a
// Null value contains nothing): in OR a found term makes the record a hit and ends the record, in
// AND a missing term makes it no hit and ends it. Flg is written only where it differs from the hit
// value. `Kensaku` compares folded texts (search/fold.h), `kensaku_CaseSensitive` compares
// character codes.
//
// How: on data files large enough the hits come from the word index (search/index_search.h, brought
// up to date first when it is missing or far behind), and then only the marks that differ are
// written, in id order; smaller files, and searches the index cannot narrow, read every record
// (`scan_Marks`). Both give the same marks.
//
// Progress: dsp_ProgressBar(position, 0) after each block of records (the scan) or of marks written
// (the index), (-1, 0) at the end; (0, 0) lets events run while the index is read (the caller
// starts and ends the panel). An index that must be built or brought up to date first is a step of
// its own (search/index_build.h): the panel starts again with the records to index and the label
// kIndexBuildLabel or kIndexUpdateLabel, moves after each block, and then starts again with the
// caller's total and no label. STOP during that step ends the pass before any mark is written. STOP: stopFlag is
// cleared when the pass starts; when it is seen set after a block, the marks of the records before that point are
// stored, the flag is cleared and the pass ends (STOP while the index is read ends it before any mark was written). The
// marks are written in one transaction (the caller's, when one is open).
//
// Throws db::DbError when the data file cannot be read or written (the marks written so far are
// rolled back with the pass's own transaction).

#include <cstddef>
#include <cstdint>

#include "core/progress.h"
#include "db/database.h"
#include "search/conditions.h"

namespace kel::search {

struct MarkCounts {
  std::int64_t visited = 0;  // records whose mark was decided
  std::int64_t hits = 0;     // of them, hits
  std::int64_t written = 0;  // marks that changed
  bool stopped = false;      // STOP ended the pass early
  // Where the time went (seconds), for the benchmarks: finding the hits (the index, the records
  // read), writing the marks.
  double find_seconds = 0;
  double write_seconds = 0;
};

// Records decided between two progress calls (and STOP tests).
inline constexpr std::int64_t kMarkBlock = 256;

// The same marking by reading every record (no word index): the reference the index is checked
// against, and the way a data file is searched that cannot hold the index.
MarkCounts scan_Marks(ProgressBar& frm, db::Database& data, const Conditions& jyouken, std::size_t setsw, int chk_and,
                      int chk_or, bool fold);

MarkCounts Kensaku(ProgressBar& frm, db::Database& MySet, const Conditions& jyouken, std::size_t setsw, int chk_and,
                   int chk_or);
MarkCounts kensaku_CaseSensitive(ProgressBar& frm, db::Database& MySet, const Conditions& jyouken, std::size_t setsw,
                                 int chk_and, int chk_or);

}  // namespace kel::search
