#pragma once
// Compaction and repair of a closed data file with the engine, both on a file held exclusively
// (ExclusiveHold) from the first read to the swap: VACUUM INTO a new file after an integrity
// check; repair checks the file and either compacts it (sound) or salvages every row it can read
// of every table into an emptied copy of the template (damaged).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "db/exclusive_hold.h"

namespace kel::db {

using CompactProgress = std::function<void(std::u16string_view stage, int percent)>;

// Writes a compacted copy of the held file to `target`, which must not exist (err::kFileExists),
// and syncs it to disk. A file that fails the integrity check is refused with err::kCorrupt before
// anything is written. Throws DbError.
void compact_database(ExclusiveHold& source, const std::filesystem::path& target, const CompactProgress& progress = {});
// The same for a file that this call holds itself.
void compact_database(const std::filesystem::path& source, const std::filesystem::path& target,
                      const CompactProgress& progress = {});

struct RepairOutcome {
  bool damaged = false;            // the integrity check found damage
  std::int64_t rows_salvaged = 0;  // rows copied, of every table (damaged files)
  std::int64_t tables_unreadable = 0;
  std::int64_t records_saved = 0;       // rows of "ログ" in the rebuilt file
  std::int64_t records_unreadable = 0;  // rows of "ログ" known to exist (by an index) but unreadable
};

// Rebuilds the held file into `target`: a sound file is compacted; a damaged file's readable rows,
// and only those, go into a copy of `template_path` emptied of its rows (same IDs). The held file
// is never written then. Throws DbError when the file cannot be read at all (its schema is
// unreadable).
RepairOutcome repair_database(ExclusiveHold& source, const std::filesystem::path& template_path,
                              const std::filesystem::path& target, const CompactProgress& progress = {});

// The number of rows of `table` a plain count can read; nullopt when the file or the count fails.
std::optional<std::int64_t> count_rows(const std::filesystem::path& path, const std::string& table);

// Deletes the journal files an engine may have left beside a database file after a crash
// ("-wal", "-shm", "-journal"): a new file of the same name must never pick them up.
void remove_side_files(const std::filesystem::path& path);

// Flushes a file (and, for a rename, its folder) to disk; false on failure.
bool sync_file(const std::filesystem::path& path);
bool sync_folder(const std::filesystem::path& folder);

}  // namespace kel::db
