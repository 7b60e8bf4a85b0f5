#pragma once
// Another program holding a data file's write lock: a transaction of its own, begun at once.

#include <sqlite3.h>

#include <filesystem>

namespace kel::cli::test {

class WriteLockHolder {
 public:
  explicit WriteLockHolder(const std::filesystem::path& file) {
    sqlite3_open(file.c_str(), &db_);
    sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  }
  ~WriteLockHolder() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  WriteLockHolder(const WriteLockHolder&) = delete;
  WriteLockHolder& operator=(const WriteLockHolder&) = delete;

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace kel::cli::test
