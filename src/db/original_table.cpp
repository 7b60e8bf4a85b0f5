/*
 * Keeps one row per stored original in a side table and moves such rows between connections.
 * Readers first ask has_OriginalTable, so a file without the table gives an empty answer instead
 * of an SQL error. Writers need the table to exist: copy_StoredOriginal shows the order, read,
 * then ensure_OriginalTable, then put_StoredOriginal.
 */
#include "db/original_table.h"

#include <string>

#include "db/connection.h"

namespace kel::db {
namespace {

const std::string kTable = std::string("\"") + kOriginalTable + "\"";

}  // namespace

bool has_OriginalTable(Connection& connection) {
  Statement s = connection.prepare(std::string("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '") +
                                   kOriginalTable + "'");
  return s.step();
}

// The change is noted only when a table was really created; the early return leaves the
// connection's change count alone.
void ensure_OriginalTable(Connection& connection) {
  if (has_OriginalTable(connection)) return;
  connection.exec("CREATE TABLE IF NOT EXISTS " + kTable +
                  " (ID INTEGER PRIMARY KEY, compression TEXT NOT NULL, size INTEGER NOT NULL, data BLOB NOT NULL)");
  connection.note_change();
}

void put_StoredOriginal(Connection& connection, std::int64_t id, const StoredOriginal& original) {
  Statement s =
      connection.prepare("INSERT OR REPLACE INTO " + kTable + " (ID, compression, size, data) VALUES (?1, ?2, ?3, ?4)");
  s.bind_int64(1, id);
  // SQLITE_STATIC makes SQLite read the caller's bytes in place, so `original` must stay unchanged
  // until run() is done.
  sqlite3_bind_text(s.handle(), 2, original.compression.data(), static_cast<int>(original.compression.size()),
                    SQLITE_STATIC);
  s.bind_int64(3, original.size);
  // data() of an empty string is not null, so an empty original is stored as a zero-length blob
  // and passes the NOT NULL rule.
  sqlite3_bind_blob64(s.handle(), 4, original.data.data(), original.data.size(), SQLITE_STATIC);
  s.run();
}

std::optional<StoredOriginal> get_StoredOriginal(Connection& connection, std::int64_t id) {
  if (!has_OriginalTable(connection)) return std::nullopt;
  Statement s = connection.prepare("SELECT compression, size, data FROM " + kTable + " WHERE ID = ?1");
  s.bind_int64(1, id);
  if (!s.step()) return std::nullopt;
  StoredOriginal original;
  original.compression = std::string(s.column_bytes(0));
  original.size = s.column_int64(1);
  const void* blob = sqlite3_column_blob(s.handle(), 2);
  const auto blob_size = static_cast<std::size_t>(sqlite3_column_bytes(s.handle(), 2));
  // SQLite returns a null pointer for a zero-length blob, and `data` then stays empty. The bytes
  // are copied here because the pointer dies with the statement.
  if (blob) original.data.assign(static_cast<const char*>(blob), blob_size);
  return original;
}

// The source is read first, so `to` does not get an empty table when there is nothing to copy.
bool copy_StoredOriginal(Connection& from, std::int64_t from_id, Connection& to, std::int64_t to_id) {
  const std::optional<StoredOriginal> original = get_StoredOriginal(from, from_id);
  if (!original) return false;
  ensure_OriginalTable(to);
  put_StoredOriginal(to, to_id, *original);
  return true;
}

void drop_KeptOriginal(Connection& connection, const TableInfo& table, std::int64_t row_id) {
  if (table.schema.name != u"ログ" || !has_OriginalTable(connection)) return;
  Statement s = connection.prepare("DELETE FROM " + kTable + " WHERE ID = ?1");
  s.bind_int64(1, row_id);
  s.run();
}

std::int64_t remove_OrphanOriginals(sqlite3* db) {
  sqlite3_stmt* exists = nullptr;
  sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kel_original'", -1, &exists,
                     nullptr);
  const bool has_table = exists && sqlite3_step(exists) == SQLITE_ROW;
  sqlite3_finalize(exists);
  if (!has_table) return -1;
  // With originals 1, 2 and 5 and records 1 and 5, only row 2 goes and the result is 1.
  const std::string sql = "DELETE FROM " + kTable + " WHERE ID NOT IN (SELECT \"ID\" FROM \"ログ\")";
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return 0;
  return sqlite3_changes64(db);
}

}  // namespace kel::db
