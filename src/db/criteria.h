#pragma once
// Criteria and sort texts, the small language the program builds and shows in its messages:
//
//   criteria := term { " AND " term }
//   term     := field "=" literal
//   field    := "[" name "]" | name            (a column of the table, compared ignoring case)
//   literal  := "'" text "'"                    (a quote inside is doubled: 'it''s')
//             | "#" date "#"                    (parse_date_text: #1999/05/10#, #1999/5/1 9:05:03#)
//             | true | false                    (booleans, any letter case)
//             | [-]digits                       (integers)
//   sort     := field [ "Asc" | "Desc" ] { "," field [ "Asc" | "Desc" ] }
//
// Blanks around the parts are allowed; "AND", "Asc", "Desc", "true" and "false" in any letter
// case. The result is SQL in which every value is a bound parameter and every field name is the
// table's own column name, quoted; a user's text never becomes SQL. Anything else is refused with
// DbError err::kCriteriaSyntax (3077).

#include <string>
#include <string_view>
#include <vector>

#include "db/schema.h"
#include "db/value.h"

namespace kel::db {

struct CriteriaTerm {
  int field = -1;  // position in the table schema
  Value value;     // already converted to the field's type (dates as DateTime, booleans as bool)
};

struct CompiledCriteria {
  std::vector<CriteriaTerm> terms;  // joined by AND; empty = every row
  std::string where_sql;            // e.g. "\"件名\" = ? AND \"日時\" = ?" ("" when no term)
  std::vector<Value> params;        // one per "?", in order, in the form they are stored

  bool empty() const { return terms.empty(); }
};

struct SortTerm {
  int field = -1;  // position in the table schema; -1 = the row id
  bool descending = false;
};

struct CompiledSort {
  std::vector<SortTerm> terms;  // as written, without the appended row id
  std::string order_sql;        // e.g. "\"日時\" DESC, rowid ASC"; always ends with the row id

  bool empty() const { return terms.empty(); }
};

// Parses a criteria text against a table. An empty or all-blank text gives no terms. With a
// `text_collation` (the name of a collating sequence registered on the connection that runs the
// SQL), text fields are compared through it: "\"件名\" = ? COLLATE name".
CompiledCriteria compile_criteria(std::u16string_view text, const TableSchema& table,
                                  std::string_view text_collation = {});

// Parses a sort text against a table. An empty or all-blank text gives the row id order.
CompiledSort compile_sort(std::u16string_view text, const TableSchema& table);

// The SQL spelling of a column name: double-quoted, inner double quotes doubled (UTF-8).
std::string quote_identifier(std::u16string_view name);

// How SQL over the field's table reads a field: its quoted name, or for a mark kept in a table of
// its own (FieldInfo::mark_table) whether the row's id is there (1 or 0).
std::string column_sql(const FieldInfo& field);

}  // namespace kel::db
