#pragma once
// The changed-rows list of a data file: when the file holds the table "kel_search_dirty" (made by
// the search's word index), every mail record ("ログ") whose text is changed or that is deleted
// through a record set has its row id written there, in the same transaction as the change, so
// that the index never answers for a text it has not seen. Files without the table are not
// touched. The table is a plain one ("id" INTEGER PRIMARY KEY): the sqlite3 tool reads and
// changes it like any other.

#include <cstdint>
#include <string_view>
#include <vector>

namespace kel::db {

class Connection;
struct TableInfo;

inline constexpr const char* kChangedRowsTable = "kel_search_dirty";

// Tables whose names start so hold what the search derives from the records (its word index and
// this list). Compaction and repair leave them out; the index is built anew from the records of
// the new file (by the layer that runs the compaction, or at the next search), so changes made to
// the file from outside the program are taken in there.
inline constexpr std::string_view kDerivedTablePrefix = "kel_search_";
bool is_DerivedTable(std::string_view name);

// Drops the derived tables of an open database (in one transaction), and forgets the mails that
// other programs changed (db/mail_layout.h): with no index, nothing needs reading again.
void drop_DerivedTables(Connection& connection);

// The ids that other programs changed (kel_outside_changes; empty when the file has no such
// table), sorted, and their number.
std::vector<std::int64_t> read_OutsideChanges(Connection& connection);
std::int64_t count_OutsideChanges(Connection& connection);

// Notes a changed or deleted row of `table` (only "ログ" counts).
void note_ChangedRow(Connection& connection, const TableInfo& table, std::int64_t row_id);

}  // namespace kel::db
