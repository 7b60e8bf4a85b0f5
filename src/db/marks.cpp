/*
 * Reads and writes the search marks in either place a table can keep them: a separate mark table
 * when mark_field is 0 or more, otherwise the table's own column "Flg". Each function makes that
 * choice from the TableInfo, so callers pass row ids and needn't know the layout. MarkWriter makes
 * it once, when it prepares its statements, and its write methods then run the same way for both.
 */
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
  // NULL and 0 give 0, 1 gives 1, and another number such as 5 or -1 gives -1, which keeps odd
  // marks distinguishable from plain ones.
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
  // NULL fails both comparisons, so unmarked rows drop out. The second column is 1 for a mark
  // other than 1: a row holding -1 goes into both lists, a row holding 1 into `marked` alone.
  Statement m = c.prepare("SELECT rowid, " + flg + " IS NOT 1 FROM " + table.quoted_name + " WHERE " + flg +
                          " > 0 OR " + flg + " < 0");
  while (m.step()) {
    marked.push_back(m.column_int64(0));
    if (m.column_int64(1) != 0) odd.push_back(m.column_int64(0));
  }
  // The two ranges need not arrive in id order; sorting gives the ascending order that the mark
  // table's query gets from ORDER BY.
  std::sort(marked.begin(), marked.end());
  std::sort(odd.begin(), odd.end());
}

namespace {

// "?1, ?2, ..., ?n"
std::string parameters(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += (i > 1 ? ", ?" : "?") + std::to_string(i);
  return out;
}

}  // namespace

MarkWriter::MarkWriter(Connection& c, const TableInfo& table) : connection_(c) {
  const std::string many = parameters(kBatch);
  if (table.mark_field >= 0) {
    set_.emplace(c.prepare("INSERT OR IGNORE INTO " + table.mark_table + " (\"id\") VALUES (?1)"));
    clear_.emplace(c.prepare("DELETE FROM " + table.mark_table + " WHERE \"id\" = ?1"));
    std::string values;
    for (int i = 1; i <= kBatch; ++i) values += (i > 1 ? ", (?" : "(?") + std::to_string(i) + ")";
    set_batch_.emplace(c.prepare("INSERT OR IGNORE INTO " + table.mark_table + " (\"id\") VALUES " + values));
    clear_batch_.emplace(c.prepare("DELETE FROM " + table.mark_table + " WHERE \"id\" IN (" + many + ")"));
  } else {
    const std::string update = "UPDATE " + table.quoted_name + " SET " + flg_column(table);
    set_.emplace(c.prepare(update + " = 1 WHERE rowid = ?1"));
    clear_.emplace(c.prepare(update + " = 0 WHERE rowid = ?1"));
    set_batch_.emplace(c.prepare(update + " = 1 WHERE rowid IN (" + many + ")"));
    clear_batch_.emplace(c.prepare(update + " = 0 WHERE rowid IN (" + many + ")"));
  }
}

int MarkWriter::write(std::int64_t row_id, bool marked) {
  sqlite3_stmt* s = (marked ? set_ : clear_)->handle();
  sqlite3_bind_int64(s, 1, row_id);
  const int rc = sqlite3_step(s);
  // Reset comes before the check, so the statement can be bound again even after a failed step.
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) connection_.fail(rc);
  // The count depends on the layout: an insert skipped by OR IGNORE counts 0, while an UPDATE
  // counts a matched row even if its mark already had that value.
  return sqlite3_changes(connection_.handle());
}

std::int64_t MarkWriter::write_all(const std::vector<std::int64_t>& row_ids, bool marked) {
  std::int64_t changed = 0;
  std::size_t at = 0;
  sqlite3_stmt* batch = (marked ? set_batch_ : clear_batch_)->handle();
  // Only full batches run here, since the statement has exactly kBatch parameters and old bindings
  // survive a reset. If kBatch were 100, 250 ids would take two batches and 50 single writes. No
  // transaction is opened here: unless the caller holds one, batches before a failure stay
  // written.
  for (; at + kBatch <= row_ids.size(); at += kBatch) {
    for (int i = 0; i < kBatch; ++i) sqlite3_bind_int64(batch, i + 1, row_ids[at + static_cast<std::size_t>(i)]);
    const int rc = sqlite3_step(batch);
    sqlite3_reset(batch);
    if (rc != SQLITE_DONE) connection_.fail(rc);
    changed += sqlite3_changes(connection_.handle());
  }
  for (; at < row_ids.size(); ++at) changed += write(row_ids[at], marked);
  return changed;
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
