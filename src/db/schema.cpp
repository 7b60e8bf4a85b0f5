/*
 * Turns the column types written in a table's SQL declaration into the type codes and sizes that
 * the rest of the database code works with. The declared text is upper-cased once, its size in
 * brackets is read, and an ordered chain of prefix and substring tests picks the type. A type that
 * no test recognises becomes a Memo. Name lookup in a table's field list ignores case.
 */
#include "db/schema.h"

#include <cctype>
#include <string>

#include "jcode/ignore_case.h"

namespace kel::db {

namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The number in "NAME(n)" or "NAME(n, m)"; 0 when there is none.
int declared_size(std::string_view type) {
  // "VARCHAR(255)" gives 255 and "NUMERIC(10, 2)" gives 10, because reading stops at the first
  // character that is not a digit.
  auto open = type.find('(');
  if (open == std::string_view::npos) return 0;
  int size = 0;
  for (std::size_t i = open + 1; i < type.size() && std::isdigit(static_cast<unsigned char>(type[i])); ++i) {
    size = size * 10 + (type[i] - '0');
    if (size > 1000000000) break;
  }
  return size;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

FieldInfo field_info_from_declaration(std::u16string name, std::string_view declared_type) {
  // The flags required, auto_increment and row_id keep their false defaults here, since a type
  // text does not tell them.
  FieldInfo info;
  info.name = std::move(name);
  info.declared_type = std::string(declared_type);
  const std::string t = upper(declared_type);
  const int size = declared_size(t);
  auto set = [&](FieldType type, int engine_size) {
    info.type = type;
    info.size = engine_size;
  };
  // The order of the tests matters: TINYINT and SMALLINT must be caught before the search for
  // "INT" anywhere in the text, which would make them Long. That search is what takes in INTEGER
  // and BIGINT. A CHAR or TEXT type needs a size above 0 to be Text, so "TEXT(50)" is Text of 50
  // and plain "TEXT" falls through to Memo.
  if (starts_with(t, "BOOL") || starts_with(t, "BIT") || starts_with(t, "YESNO") || starts_with(t, "LOGICAL"))
    set(FieldType::Boolean, 1);
  else if (starts_with(t, "TINYINT") || starts_with(t, "BYTE"))
    set(FieldType::Byte, 1);
  else if (starts_with(t, "SMALLINT") || starts_with(t, "SHORT"))
    set(FieldType::Integer, 2);
  else if (starts_with(t, "DATE") || starts_with(t, "TIME"))
    set(FieldType::Date, 8);
  else if (t.find("INT") != std::string::npos || starts_with(t, "LONG") || starts_with(t, "COUNTER"))
    set(FieldType::Long, 4);
  else if (starts_with(t, "FLOAT") || starts_with(t, "SINGLE"))
    set(FieldType::Single, 4);
  else if (starts_with(t, "REAL") || starts_with(t, "DOUB") || starts_with(t, "NUMERIC") || starts_with(t, "DECIMAL"))
    set(FieldType::Double, 8);
  else if (starts_with(t, "BLOB") || starts_with(t, "BINARY") || starts_with(t, "VARBINARY"))
    set(FieldType::Binary, 0);
  else if ((t.find("CHAR") != std::string::npos || starts_with(t, "TEXT")) && size > 0)
    set(FieldType::Text, size);
  else
    set(FieldType::Memo, 0);
  return info;
}

int TableSchema::find(std::u16string_view field_name) const {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (equal_IgnoringCase(fields[i].name, field_name)) return static_cast<int>(i);
  return -1;
}

}  // namespace kel::db
