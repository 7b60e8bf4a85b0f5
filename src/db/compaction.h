#pragma once
// Compaction and repair of a closed data file with the engine: VACUUM INTO a new file; repair
// first checks the file's integrity and either rebuilds its indexes (sound) or salvages every
// readable row of every table into an emptied copy of the template (damaged).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace kel::db {

using CompactProgress = std::function<void(std::u16string_view stage, int percent)>;

// Writes a compacted copy of `source` to `target`, which must not exist (err::kFileExists), and
// syncs it to disk. Throws DbError (err::kCorrupt for a damaged source).
void compact_database(const std::filesystem::path& source, const std::filesystem::path& target,
                      const CompactProgress& progress = {});

struct RepairOutcome {
  bool damaged = false;            // the integrity check found damage
  std::int64_t rows_salvaged = 0;  // rows copied (damaged files)
  std::int64_t tables_unreadable = 0;
};

// Repairs `path` so that a compaction can follow: a sound file gets its indexes rebuilt in place
// (and `target` stays absent); a damaged file's readable rows, and only those, go into `target`, a
// copy of `template_path` emptied of its rows (same IDs), and `target` is what the compaction
// should use. Throws DbError when
// the file cannot be read at all (its schema is unreadable); the file is not changed then.
RepairOutcome repair_database(const std::filesystem::path& path, const std::filesystem::path& template_path,
                              const std::filesystem::path& target, const CompactProgress& progress = {});

// Deletes the journal files an engine may have left beside a database file after a crash
// ("-wal", "-shm", "-journal"): a new file of the same name must never pick them up.
void remove_side_files(const std::filesystem::path& path);

// Flushes a file (and, for a rename, its folder) to disk; false on failure.
bool sync_file(const std::filesystem::path& path);
bool sync_folder(const std::filesystem::path& folder);

}  // namespace kel::db
