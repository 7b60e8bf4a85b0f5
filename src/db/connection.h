#pragma once
// The layer's own view of one SQLite connection: the handle, prepared statements kept for reuse,
// the table schemas, a counter of the writes made through it (so record sets know when the rows
// they cached or the keysets they share are stale) and the mapping of SQLite results to DbError.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "db/db_error.h"
#include "db/schema.h"
#include "db/value.h"

namespace kel::db {

class Connection;

// A prepared statement in use: bindings and the step; reset on destruction so the connection can
// hand it out again.
class Statement {
 public:
  // `in_use` is the cached statement's busy flag (nullptr for a private statement).
  Statement(Connection& connection, sqlite3_stmt* stmt, bool* in_use);
  Statement(Statement&& other) noexcept;
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;

  // Binds a value in its stored form (booleans 0/1, dates 'YYYY-MM-DD HH:MM:SS', texts UTF-8).
  void bind(int index, const Value& value);
  void bind_int64(int index, std::int64_t value);
  void bind_all(const std::vector<Value>& values, int first_index = 1);
  // True while there is a row; throws DbError on failure.
  bool step();
  // Steps to completion (for statements without rows).
  void run();

  std::int64_t column_int64(int column) const;
  bool column_is_null(int column) const;
  // A column as the field of type `field` gives it (see record_set.h for the rules).
  Value column_value(int column, const FieldInfo& field) const;
  // A column as stored, without field type (for keys compared in SQL).
  Value column_raw(int column) const;
  std::string_view column_bytes(int column) const;

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  Connection* connection_;
  sqlite3_stmt* stmt_;
  bool* in_use_;
};

struct IndexInfo {
  std::u16string name;
  std::vector<int> columns;  // field positions; -1 = the row id
};

// A table as the record sets use it. The mails ("ログ") of a data file keep their search marks
// either in their own column "Flg" (the earlier layout: "ログ" is a table) or in a narrow table
// beside them ("ログ" is a view over "kel_mail" and "kel_mark", db/mail_layout.h). For the latter
// the schema is the view's, every SQL statement goes to the base table "kel_mail", and the field
// "Flg" is the mark (FieldInfo::mark_table), read and written in "kel_mark".
struct TableInfo {
  TableSchema schema;
  std::vector<IndexInfo> indexes;
  std::string quoted_name;      // the table that SQL reads and writes
  std::string select_list;      // every field (column_sql), in schema order
  std::string row_sql;          // SELECT select_list FROM the table WHERE rowid = ?1
  std::vector<Value> defaults;  // a new row's values before any is set (the declared defaults)
  int mark_field = -1;          // the field kept in a table of its own, or -1
  std::string mark_table;       // that table, quoted ("" when none)
};

// Sets the engine up once for the process, before its first connection: no memory statistics,
// whose one process-wide mutex at every allocation makes threads that read records over their own
// connections wait on each other more than they read. Every opening of a data file calls it.
void configure_Engine();

class Connection {
 public:
  static std::shared_ptr<Connection> open(const std::filesystem::path& path, bool read_only);
  ~Connection();

  bool is_open() const { return db_ != nullptr; }
  // Throws err::kObjectClosed when closed.
  sqlite3* handle() const;
  const std::filesystem::path& path() const { return path_; }
  bool read_only() const { return read_only_; }
  void close() noexcept;

  // A statement for fixed SQL (kept prepared while the connection is open).
  Statement prepare(const std::string& sql);
  void exec(const std::string& sql);

  // Throws the DbError for an SQLite result code (with the connection's message as detail).
  [[noreturn]] void fail(int rc) const;

  // Tables, by name ignoring case. Throws err::kTableNotFound.
  std::shared_ptr<const TableInfo> table(std::u16string_view name);
  std::vector<std::u16string> table_names();
  // After the program changed the schema: the tables are read again, shared keysets dropped.
  void forget_schema();

  // Writes through this connection; record sets compare it with what they saw.
  std::uint64_t change_count() const { return changes_; }
  void note_change() { ++changes_; }
  // Changes whenever another connection committed to the same file (PRAGMA data_version).
  std::int64_t data_version();

  // Keysets shared between record sets with the same query while nothing was written.
  std::shared_ptr<const std::vector<std::int64_t>> cached_keyset(const std::string& key);
  void cache_keyset(const std::string& key, std::shared_ptr<const std::vector<std::int64_t>> keys);

  int transaction_depth = 0;

  // Copies the write-ahead journal into the database on a thread of its own (a passive checkpoint
  // through a second connection), so that a large commit of derived data does not wait for it.
  // One at a time; close() waits for it.
  void checkpoint_in_background();
  // Waits for that checkpoint to end. A write after a finished checkpoint starts the journal from
  // its beginning again; one during it makes the journal longer.
  void wait_for_checkpoint();

  // Runs `SELECT kel_collect_ids(rowid) FROM ...` style SQL: the aggregate appends every value it
  // sees to `ids` inside one step, which is much cheaper than a step per row.
  void collect_ids(const std::string& sql, const std::vector<Value>& params, std::vector<std::int64_t>& ids);

 private:
  Connection(sqlite3* db, std::filesystem::path path, bool read_only);
  // What stopped one try of open() short (the connection it gives is then closed): the path named
  // another file once the first read got the lock, or a read-only connection found a journal that
  // only a writing connection can roll back or recover.
  struct OpenRetry {
    bool replaced = false;
    bool journal_left = false;
  };
  // One try of open(); with `retry` null, every fault is thrown.
  static std::shared_ptr<Connection> open_once(const std::filesystem::path& path, bool read_only, OpenRetry* retry);
  void release_statement(sqlite3_stmt* stmt, bool* in_use);
  // The fields and indexes of the real table `real_name`.
  std::shared_ptr<TableInfo> read_table(const std::string& real_name, const std::string& create_sql,
                                        std::u16string_view asked);
  // "ログ" as a view over the mails and their marks; nullptr when `name` names no such view.
  std::shared_ptr<TableInfo> read_log_view(std::u16string_view name);
  friend class Statement;

  sqlite3* db_;
  std::filesystem::path path_;
  bool read_only_;
  std::uint64_t changes_ = 0;
  std::vector<std::int64_t>* collect_target_ = nullptr;
  std::thread checkpointer_;
  struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    bool in_use = false;
  };
  std::unordered_map<std::string, CachedStatement> statements_;
  std::map<std::u16string, std::shared_ptr<const TableInfo>> tables_;  // key: folded name
  struct CachedKeyset {
    std::string key;
    std::uint64_t changes = 0;
    std::int64_t data_version = 0;
    std::shared_ptr<const std::vector<std::int64_t>> keys;
  };
  std::vector<CachedKeyset> keysets_;
};

// The DbError number for an SQLite result code.
int error_number_for(int sqlite_result);

}  // namespace kel::db
