#pragma once
// The record of a bulk re-wrap under way, kept in the data file itself: its width and variant
// (table "kel_rewrap_run") and the ids of the records whose body it has re-wrapped (table
// "kel_rewrap_done", written in the same transaction as each new body). Re-wrapping a body twice
// joins lines that the first pass broke, so a run that was killed or stopped is resumed by the
// next run of the same width and variant, which passes over the records already done; a run of
// another width or variant starts anew. A run that reaches its last record drops both tables.

#include <cstdint>
#include <unordered_set>

#include "db/database.h"

namespace kel {

inline constexpr const char* kRewrapRunTable = "kel_rewrap_run";
inline constexpr const char* kRewrapDoneTable = "kel_rewrap_done";

class RewrapRun {
 public:
  // Resumes the unfinished run of `width` and `csw`, or starts one (in a transaction of its own,
  // or in the caller's when one is open). Throws db::DbError.
  static RewrapRun open(db::Database& database, std::int16_t width, std::int16_t csw);

  // The record's body was re-wrapped by this run (or by the run it resumes).
  bool is_Done(std::int64_t id) const { return done_.count(id) != 0; }
  // Notes the record as done, in the caller's open transaction (with its new body).
  void mark_Done(std::int64_t id);
  // The run reached its last record: drops its record (in the caller's open transaction).
  void finish();

  std::size_t resumed() const { return resumed_; }  // records done by the runs before

 private:
  explicit RewrapRun(db::Database& database) : database_(&database) {}
  db::Database* database_;
  std::unordered_set<std::int64_t> done_;
  std::size_t resumed_ = 0;
};

}  // namespace kel
