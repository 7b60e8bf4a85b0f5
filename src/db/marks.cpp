#include "db/marks.h"

#include <algorithm>

#include "db/connection.h"
#include "db/criteria.h"

namespace kel::db {
namespace {

std::string flg_column(const TableInfo& table) {
  const int flg = table.schema.find(u"Flg");
  if (flg < 0) throw_error(err::kItemNotFound, u"Flg");
  return quote_identifier(table.schema.fields[flg].name);
}

}  // namespace

std::string mark_value_sql(const TableInfo& table) {
  if (table.mark_field >= 0) return column_sql(table.schema.fields[table.mark_field]);
  const std::string flg = flg_column(table);
  return "CASE WHEN " + flg + " IS NULL OR " + flg + " = 0 THEN 0 WHEN " + flg + " = 1 THEN 1 ELSE -1 END";
}

void read_MarkedIds(Connection& c, const TableInfo& table, std::vector<std::int64_t>& marked,
                    std::vector<std::int64_t>& odd) {
  marked.clear();
  odd.clear();
  if (table.mark_field >= 0) {
    Statement m = c.prepare("SELECT \"id\" FROM " + table.mark_table + " ORDER BY \"id\"");
    while (m.step()) marked.push_back(m.column_int64(0));
    return;
  }
  // Two ranges, so that the engine reads them from the index of the mark (when the file has it).
  const std::string flg = flg_column(table);
  Statement m = c.prepare("SELECT rowid, " + flg + " IS NOT 1 FROM " + table.quoted_name + " WHERE " + flg +
                          " > 0 OR " + flg + " < 0");
  while (m.step()) {
    marked.push_back(m.column_int64(0));
    if (m.column_int64(1) != 0) odd.push_back(m.column_int64(0));
  }
  std::sort(marked.begin(), marked.end());
  std::sort(odd.begin(), odd.end());
}

MarkWriter::MarkWriter(Connection& c, const TableInfo& table) : connection_(c) {
  if (table.mark_field >= 0) {
    set_.emplace(c.prepare("INSERT OR IGNORE INTO " + table.mark_table + " (\"id\") VALUES (?1)"));
    clear_.emplace(c.prepare("DELETE FROM " + table.mark_table + " WHERE \"id\" = ?1"));
  } else {
    const std::string update = "UPDATE " + table.quoted_name + " SET " + flg_column(table);
    set_.emplace(c.prepare(update + " = 1 WHERE rowid = ?1"));
    clear_.emplace(c.prepare(update + " = 0 WHERE rowid = ?1"));
  }
}

int MarkWriter::write(std::int64_t row_id, bool marked) {
  sqlite3_stmt* s = (marked ? set_ : clear_)->handle();
  sqlite3_bind_int64(s, 1, row_id);
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) connection_.fail(rc);
  return sqlite3_changes(connection_.handle());
}

int write_Mark(Connection& c, const TableInfo& table, std::int64_t row_id, bool marked) {
  return MarkWriter(c, table).write(row_id, marked);
}

bool row_exists(Connection& c, const TableInfo& table, std::int64_t row_id) {
  Statement s = c.prepare("SELECT 1 FROM " + table.quoted_name + " WHERE rowid = ?1");
  s.bind_int64(1, row_id);
  return s.step();
}

}  // namespace kel::db
