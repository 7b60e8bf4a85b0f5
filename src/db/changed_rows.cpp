/*
 * Records changed row ids and removes the derived tables; both functions look in sqlite_master
 * first, so a file without such tables is not written to.
 */
#include "db/changed_rows.h"

#include "db/connection.h"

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
  // The row id is the list's primary key, so a row changed twice stays listed once.
  Statement s = connection.prepare(std::string("INSERT OR IGNORE INTO ") + kChangedRowsTable + " (id) VALUES (?1)");
  s.bind_int64(1, row_id);
  s.run();
}

bool is_DerivedTable(std::string_view name) {
  return name.substr(0, kDerivedTablePrefix.size()) == kDerivedTablePrefix;
}

void drop_DerivedTables(Connection& connection) {
  // Names are gathered and the reading statement is released first: SQLite refuses DROP TABLE
  // while a SELECT on the same connection is active.
  std::vector<std::string> names;
  {
    Statement s = connection.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    while (s.step()) {
      const std::string_view name = s.column_bytes(0);
      if (is_DerivedTable(name)) names.emplace_back(name);
    }
  }
  if (names.empty()) return;
  connection.exec("BEGIN");
  try {
    for (const std::string& name : names) connection.exec("DROP TABLE \"" + name + "\"");
    connection.exec("COMMIT");
  } catch (...) {
    connection.exec("ROLLBACK");
    throw;
  }
  connection.note_change();
}

}  // namespace kel::db
