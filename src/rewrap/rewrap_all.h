#pragma once
// The bulk re-wrap: the body (内容) of every record of a record set, stored through the record set
// itself in batches of one transaction each. A crash or kill leaves every body either as it was or
// re-wrapped, never cut: SQLite commits a batch whole or not at all. Each re-wrapped record is
// noted in the data file with its new body (rewrap/rewrap_run.h), so that running the command
// again after a kill or a stop gives the bodies one uninterrupted run gives.

#include <cstdint>
#include <functional>
#include <string>

#include "core/user_interface.h"
#include "db/database.h"
#include "db/record_set.h"

namespace kel {

// "N 件のデータを W で改行します。よろしいですか？"
std::u16string rewrapAll_Question(std::int64_t count, std::int16_t width);

struct BulkRewrapCounts {
  std::int64_t done = 0;     // records walked
  std::int64_t changed = 0;  // bodies written (a body the re-wrap leaves as it is is not written)
  bool stopped = false;      // the progress callback asked to stop; the records done stay stored
  std::int64_t resumed = 0;  // bodies an earlier, unfinished run of the same width had re-wrapped
};

// Re-wraps the bodies of `working` from its first record to its last, in its order. A record
// without a body (Null), and one that an unfinished run of the same width and variant re-wrapped,
// is passed over. After each record `progress` gets the number of records
// done and returns false to stop there (what is done stays stored). `batch` records share one
// transaction. A database failure rolls the open batch back and
// is thrown on (db::DbError); the batches before it stay stored.
BulkRewrapCounts rewrap_Bodies(db::Database& database, db::RecordSet& working, std::int16_t width, std::int16_t csw,
                               const std::function<bool(std::int64_t)>& progress, std::int64_t batch = 1000);

}  // namespace kel
