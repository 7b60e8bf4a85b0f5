#pragma once
// A data file (or the template) opened as a database: SQLite through its C API, one connection
// per Database object. Record sets opened from it share the connection; closing the database
// invalidates them (their operations then fail with err::kObjectClosed).
//
// Journal: a database opened for writing runs in WAL mode with synchronous=FULL, so that a
// committed transaction survives a power cut. `close` checkpoints and returns the file to the
// rollback journal mode, so that a closed data file is one self-contained file (no -wal / -shm).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_error.h"
#include "db/record_set.h"
#include "db/schema.h"

namespace kel::db {

class Connection;

struct OpenOptions {
  bool read_only = false;
};

class Database {
 public:
  Database() = default;
  Database(Database&&) noexcept = default;
  Database& operator=(Database&&) noexcept;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens an existing database file. Throws DbError: err::kFileNotFound (missing),
  // err::kCannotOpen (locked, no permission, a folder), err::kNotADatabase (any other file),
  // err::kCorrupt (damaged beyond reading its schema).
  static Database open(const std::filesystem::path& path, OpenOptions options = {});

  bool is_open() const;
  const std::filesystem::path& path() const;

  // Checkpoints, leaves a single file and closes; record sets opened from it become invalid.
  // Never throws (the data stays safe in the journal when the checkpoint cannot run).
  void close() noexcept;

  // Opens a record set over a table (name compared ignoring case). Table type: ordered by the
  // current index (none = the row id), navigated directly on the table, sees its own additions.
  // Dynaset: the row ids of the whole table in row id order, read once (see record_set.h).
  // Throws err::kTableNotFound.
  RecordSet open_record_set(std::u16string_view table, RecordSetType type = RecordSetType::Dynaset);

  std::vector<std::u16string> table_names() const;
  bool has_table(std::u16string_view table) const;
  // Throws err::kTableNotFound.
  TableSchema table_schema(std::u16string_view table) const;

  // Transactions, for batches of writes (the import commits every few hundred mails). Without
  // one, every update commits on its own.
  void begin_transaction();
  void commit();
  void rollback() noexcept;
  bool in_transaction() const;

  // Copies the journal into the database file so that the file alone holds every committed
  // change; true when it did (or there was nothing to copy), false when it could not (a full
  // disk): the changes are then safe only together with the journal files beside the file.
  bool checkpoint() noexcept;

  // Runs fixed SQL written by the program (never text from a user). Throws on failure.
  void execute(std::string_view sql);

  // The connection shared with the record sets (for the layer's own code).
  const std::shared_ptr<Connection>& connection() const { return connection_; }

 private:
  explicit Database(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}
  std::shared_ptr<Connection> connection_;
};

// Rolls back on destruction unless committed.
class Transaction {
 public:
  explicit Transaction(Database& db) : db_(db) { db_.begin_transaction(); }
  ~Transaction() {
    if (!done_) db_.rollback();
  }
  void commit() {
    db_.commit();
    done_ = true;
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

 private:
  Database& db_;
  bool done_ = false;
};

}  // namespace kel::db
