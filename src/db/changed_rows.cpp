/*
 * Keeps the lists that tell the word index which records changed, and discards them together with
 * the index. Lookups in sqlite_master come first, so a file without these tables is left alone.
 * Noting a row opens no transaction and joins the caller's; dropping begins its own, so it must
 * not be called inside another.
 */
#include "db/changed_rows.h"

#include "db/connection.h"
#include "db/mail_layout.h"

#include <string>
#include <vector>

namespace kel::db {

void note_ChangedRow(Connection& connection, const TableInfo& table, std::int64_t row_id) {
  if (table.schema.name != u"ログ") return;
  {
    Statement exists = connection.prepare(std::string("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '") +
                                          kChangedRowsTable + "'");
    if (!exists.step()) return;
  }
  // OR IGNORE keeps one entry per id: row 7 changed twice and then deleted is listed once.
  Statement s = connection.prepare(std::string("INSERT OR IGNORE INTO ") + kChangedRowsTable + " (id) VALUES (?1)");
  s.bind_int64(1, row_id);
  s.run();
}

bool is_DerivedTable(std::string_view name) {
  // A name shorter than the prefix simply compares unequal. The comparison is case-sensitive.
  return name.substr(0, kDerivedTablePrefix.size()) == kDerivedTablePrefix;
}

namespace {
bool has_outside_changes(Connection& connection) {
  Statement s = connection.prepare(std::string("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '") +
                                   kOutsideChangesTable + "'");
  return s.step();
}
}  // namespace

std::vector<std::int64_t> read_OutsideChanges(Connection& connection) {
  std::vector<std::int64_t> ids;
  if (!has_outside_changes(connection)) return ids;
  Statement s = connection.prepare(std::string("SELECT id FROM ") + kOutsideChangesTable + " ORDER BY id");
  while (s.step()) ids.push_back(s.column_int64(0));
  return ids;
}

std::int64_t count_OutsideChanges(Connection& connection) {
  if (!has_outside_changes(connection)) return 0;
  Statement s = connection.prepare(std::string("SELECT count(*) FROM ") + kOutsideChangesTable);
  return s.step() ? s.column_int64(0) : 0;
}

void drop_DerivedTables(Connection& connection) {
  // Names are gathered before anything is dropped, because SQLite refuses to drop a table while a
  // SELECT is still running on the connection.
  std::vector<std::string> names;
  {
    Statement s = connection.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    while (s.step()) {
      const std::string_view name = s.column_bytes(0);
      if (is_DerivedTable(name)) names.emplace_back(name);
    }
  }
  const bool outside = connection.read_only() ? false : count_OutsideChanges(connection) > 0;
  if (names.empty() && !outside) return;
  connection.exec("BEGIN");
  try {
    for (const std::string& name : names) connection.exec("DROP TABLE \"" + name + "\"");
    // The list is emptied but its table stays, unlike the derived tables.
    if (outside) connection.exec(std::string("DELETE FROM ") + kOutsideChangesTable);
    connection.exec("COMMIT");
  } catch (...) {
    // A failure partway brings back the tables already dropped, and note_change is not reached.
    connection.exec("ROLLBACK");
    throw;
  }
  connection.note_change();
}

}  // namespace kel::db
