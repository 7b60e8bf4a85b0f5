#pragma once
// A data file held for this program alone, from the moment a compaction or repair reads it until
// its rebuilt file has taken the data file's name: no other connection can read or write it in
// between, and a file that another program has open is refused instead of copied behind its back.

#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace kel::db {

class ExclusiveHold {
 public:
  // Takes the file's exclusive lock (waiting `wait_ms` at most). Throws InUseError when another
  // connection holds the file (open in WAL mode, or in a transaction), DbError for a file that is
  // not a database. Nothing is written to the file.
  explicit ExclusiveHold(const std::filesystem::path& path, int wait_ms = 1000);
  ~ExclusiveHold();
  ExclusiveHold(const ExclusiveHold&) = delete;
  ExclusiveHold& operator=(const ExclusiveHold&) = delete;

  sqlite3* handle() const { return db_; }
  const std::filesystem::path& path() const { return path_; }

  // The engine's full integrity check; false for any fault (or a check that cannot run).
  bool is_sound();
  // Leaves the write-ahead journal mode, so that the file stands alone (no "-wal" beside it
  // belongs to it) when it is renamed. The lock stays. A file not in that mode is not written.
  void make_self_contained();
  // Runs SQL on the held file; throws DbError.
  void exec(const std::string& sql);
  // Throws the DbError for an SQLite result of this connection.
  [[noreturn]] void fail(int rc) const;
  // Lets the file go (the destructor does it too).
  void release();

 private:
  sqlite3* db_ = nullptr;
  std::filesystem::path path_;
};

}  // namespace kel::db
