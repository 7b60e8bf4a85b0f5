/*
 * Implements the database object as a thin layer over a connection that its record sets share.
 * Most operations go through live(), which throws when the connection is gone or closed, while the
 * noexcept ones return quietly instead. Transactions nest by a depth counter kept on the
 * connection, so only the outermost begin and commit reach SQLite.
 */
#include "db/database.h"

#include <sqlite3.h>

#include "db/connection.h"
#include "db/record_set_impl.h"

namespace kel::db {

namespace {
// path() returns a reference, so it needs an object that outlives the call when there is no
// connection.
const std::filesystem::path kNoPath;
}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    close();
    connection_ = std::move(other.connection_);
  }
  return *this;
}

Database::~Database() { close(); }

Database Database::open(const std::filesystem::path& path, OpenOptions options) {
  return Database(Connection::open(path, options.read_only));
}

bool Database::is_open() const { return connection_ && connection_->is_open(); }

const std::filesystem::path& Database::path() const { return connection_ ? connection_->path() : kNoPath; }

void Database::close() noexcept {
  if (connection_) connection_->close();
  connection_.reset();
}

namespace {
Connection& live(const std::shared_ptr<Connection>& connection) {
  if (!connection || !connection->is_open()) throw_error(err::kObjectClosed);
  return *connection;
}
}  // namespace

RecordSet Database::open_record_set(std::u16string_view table, RecordSetType type) {
  Connection& c = live(connection_);
  std::shared_ptr<const TableInfo> info = c.table(table);
  if (type == RecordSetType::Table) return RecordSet(make_table_cursor(connection_, std::move(info)));
  CompiledSort order = compile_sort(u"", info->schema);
  return RecordSet(make_dynaset(connection_, std::move(info), CompiledCriteria{}, std::move(order)));
}

std::vector<std::u16string> Database::table_names() const { return live(connection_).table_names(); }

bool Database::has_table(std::u16string_view table) const {
  try {
    live(connection_).table(table);
    return true;
  } catch (const DbError& e) {
    // Other errors are passed on, so a closed database is not mistaken for one without the table.
    if (e.number() == err::kTableNotFound) return false;
    throw;
  }
}

TableSchema Database::table_schema(std::u16string_view table) const { return live(connection_).table(table)->schema; }

void Database::begin_transaction() {
  Connection& c = live(connection_);
  // IMMEDIATE takes the write lock now, so a competing writer shows up here and not at the first
  // write inside the batch.
  if (c.transaction_depth == 0) c.exec("BEGIN IMMEDIATE");
  ++c.transaction_depth;
}

void Database::commit() {
  Connection& c = live(connection_);
  if (c.transaction_depth == 0) throw_error(err::kInvalidArgument, u"commit");
  // With depth 2, the first commit only lowers it to 1 and the second runs COMMIT. If COMMIT
  // throws, the depth stays at 1 and rollback() can still act.
  if (c.transaction_depth == 1) c.exec("COMMIT");
  --c.transaction_depth;
}

void Database::rollback() noexcept {
  if (!connection_ || !connection_->is_open() || connection_->transaction_depth == 0) return;
  try {
    connection_->exec("ROLLBACK");
  } catch (...) {
  }
  // A rollback ends all levels at once, even from depth 2. The depth is cleared even if ROLLBACK
  // failed, as it does when SQLite has already rolled back by itself after an error.
  connection_->transaction_depth = 0;
  connection_->note_change();  // rows added in the transaction are gone: caches and keysets are stale
}

bool Database::in_transaction() const { return is_open() && connection_->transaction_depth > 0; }

bool Database::checkpoint() noexcept {
  if (!is_open()) return false;
  try {
    int log = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(connection_->handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log, &copied);
    // Outside WAL mode SQLite sets both counts to -1, which passes as nothing to copy.
    return rc == SQLITE_OK && log <= copied;
  } catch (...) {
    return false;
  }
}

void Database::execute(std::string_view sql) {
  Connection& c = live(connection_);
  c.exec(std::string(sql));
  // The SQL is not inspected, so it counts as a write whatever it did.
  c.note_change();
}

}  // namespace kel::db
