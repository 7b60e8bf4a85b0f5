#pragma once
// The hits of an AND or OR search answered with the word index (search/word_index.h): the records
// that hold each term's characters and pairs, with every record the index cannot vouch for read
// and decided by RecordMatcher: candidates of terms longer than two characters, the exact search's
// candidates (the index holds folded text), records added since the index was built and records
// changed since. The result equals what reading every record would give.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/progress.h"
#include "db/database.h"
#include "search/conditions.h"
#include "search/word_index.h"

namespace kel::search {

// When the index is used: data files of at least `min_records` records; the index is brought up
// to date first when more than `tail_limit` records lie beyond it (or more than that many, and a
// twentieth of all, were changed since it was built). Below `min_records` reading every record
// takes a few milliseconds, about what the index saves (measured on the shared corpus of real
// mails). A search whose candidates, read by one thread, are more than half of the records reads
// every record in order instead: looking each one up costs more than the records it skips.
struct IndexPolicy {
  std::int64_t min_records = 2000;
  std::int64_t tail_limit = 20000;
  std::int64_t block = kIndexBlock;  // records per generation
  // Records to read whole from which several threads read them (one per core, at most four).
  std::int64_t two_threads_from = 20000;
};
IndexPolicy& index_Policy();

// Index work (records) from which keep_IndexCurrent shows the progress panel.
inline constexpr std::int64_t kShownIndexWork = 5000;

// After mails were stored (an import): brings the index up to date when the data file has one, or
// builds it once the file holds `min_records` records, so that the next search finds it current.
// Work of more than a few thousand records shows the progress panel; STOP ends it (what was built
// stays, the next search or import goes on from there). A failure leaves the index behind, which
// the search makes up for by reading the records it lacks; it returns false then.
bool keep_IndexCurrent(ProgressBar& frm, db::Database& data);

// Lets window events run during long parts; returns true when STOP was pressed.
using EventHook = std::function<bool()>;

// Brings the index up to date first when it is missing or too far behind (many records added or
// changed since). The sorted ids of the hits; nullopt when the index cannot narrow the search
// (a term with no character the index holds, a field it does not hold, a data file it cannot be
// written to, candidates that are most of the records: see IndexPolicy) or STOP was pressed
// (`*stopped` set).
std::optional<IdList> find_IndexedHits(db::Database& data, const Conditions& jyouken, std::size_t setsw, int chk_and,
                                       int chk_or, bool fold, const EventHook& events, bool* stopped);

}  // namespace kel::search
