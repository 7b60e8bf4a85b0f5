#pragma once
// The search marks of the mails ("Flg" of "ログ"), wherever the file keeps them: in the narrow
// table "kel_mark" (the split layout, db/mail_layout.h) or in the column "Flg" of the table "ログ"
// (the earlier layout). `table` is the TableInfo of "ログ" (Connection::table).

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"

namespace kel::db {

class Connection;
struct TableInfo;

// SQL over the table of "ログ" giving each row's mark as 0 or 1, or -1 for another true value
// (-1, 2: set from outside in a file of the earlier layout), which the search rewrites as 1.
std::string mark_value_sql(const TableInfo& table);

// The ids of the marked rows (sorted), and of those among them whose mark is another true value
// than 1. Reads the narrow table, or the two ranges of the mark's index.
void read_MarkedIds(Connection& connection, const TableInfo& table, std::vector<std::int64_t>& marked,
                    std::vector<std::int64_t>& odd);

// Sets or clears the mark of one row; returns the number of marks that changed (0 or 1).
int write_Mark(Connection& connection, const TableInfo& table, std::int64_t row_id, bool marked);

// The same for many rows, with its statements kept prepared (the search writes thousands).
class MarkWriter {
 public:
  MarkWriter(Connection& connection, const TableInfo& table);
  int write(std::int64_t row_id, bool marked);
  // Sets or clears the marks of `row_ids` (any order, no id twice), many to a statement; returns
  // the number of marks that changed.
  std::int64_t write_all(const std::vector<std::int64_t>& row_ids, bool marked);

  // Rows named by one statement of write_all.
  static constexpr int kBatch = 64;

 private:
  Connection& connection_;
  // Prepared once for the writer's life: a search may write a million marks.
  std::optional<Statement> set_, clear_, set_batch_, clear_batch_;
};

// True when the table holds the row.
bool row_exists(Connection& connection, const TableInfo& table, std::int64_t row_id);

}  // namespace kel::db
