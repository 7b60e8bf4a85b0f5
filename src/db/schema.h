#pragma once
// The fields of a table as the engine reports them: name, type code and declared size.

#include <string>
#include <string_view>
#include <vector>

namespace kel::db {

// Type codes of fields (the engine's numbering; 10 is the fixed-size text that the import cuts).
enum class FieldType : int {
  Boolean = 1,  // BOOLEAN, BIT, YESNO
  Byte = 2,     // TINYINT, BYTE
  Integer = 3,  // SMALLINT (16-bit)
  Long = 4,     // INTEGER, INT, BIGINT, COUNTER
  Single = 6,   // FLOAT, SINGLE
  Double = 7,   // REAL, DOUBLE
  Date = 8,     // DATETIME, DATE, TIMESTAMP
  Text = 10,    // VARCHAR(n), CHAR(n), TEXT(n): declared size n
  Binary = 11,  // BLOB
  Memo = 12,    // TEXT without size, CLOB, MEMO
};

struct FieldInfo {
  std::u16string name;
  FieldType type = FieldType::Memo;
  int size = 0;                 // declared characters/bytes for Text; the engine's size otherwise
  bool required = false;        // NOT NULL
  bool auto_increment = false;  // the counter (INTEGER PRIMARY KEY AUTOINCREMENT): never written
  bool row_id = false;          // the column is the table's row id (INTEGER PRIMARY KEY)
  std::string declared_type;    // as written in the schema
  // Set for the search mark of the mails when it lives in a narrow table of its own (the quoted
  // name of that table): the field is no column, the row is marked when its id is in that table.
  std::string mark_table;

  int type_code() const { return static_cast<int>(type); }
};

// Maps a declared SQL type ("VARCHAR(255)", "DATETIME", ...) to a type code and size.
FieldInfo field_info_from_declaration(std::u16string name, std::string_view declared_type);

struct TableSchema {
  std::u16string name;
  std::vector<FieldInfo> fields;  // in table order

  // Position of the field whose name equals `name` ignoring case, or -1.
  int find(std::u16string_view name) const;
};

}  // namespace kel::db
