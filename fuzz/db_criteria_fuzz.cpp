// Criteria and sort texts from arbitrary bytes: every text is either refused as a criteria error
// or becomes SQL made only of the table's quoted column names, "= ?" and " AND " (criteria) or
// of quoted names, ASC/DESC and the row id (sort), with one bound value per "?".

#include <cstdint>
#include <cstdlib>
#include <string>

#include "db/criteria.h"
#include "db/db_error.h"
#include "jcode/utf8.h"

namespace {

using namespace kel::db;

TableSchema log_table() {
  TableSchema t;
  t.name = u"ログ";
  const std::pair<const char16_t*, const char*> fields[] = {
      {u"ID", "INTEGER"},        {u"差出人", "VARCHAR(255)"}, {u"日時", "DATETIME"}, {u"宛先", "VARCHAR(255)"},
      {u"ＣＣ", "VARCHAR(255)"}, {u"件名", "VARCHAR(255)"},   {u"内容", "TEXT"},     {u"Flg", "BOOLEAN"},
      {u"formatno", "SMALLINT"}, {u"we\"ird]", "TEXT"}};
  for (auto [name, type] : fields) t.fields.push_back(field_info_from_declaration(name, type));
  t.fields[0].row_id = true;
  return t;
}

// Removes every occurrence of `piece` from `text`.
void erase_all(std::string& text, const std::string& piece) {
  for (auto pos = text.find(piece); pos != std::string::npos; pos = text.find(piece, pos))
    text.erase(pos, piece.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TableSchema table = log_table();
  const std::u16string text = kel::utf8::to_utf16(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    CompiledCriteria c = compile_criteria(text, table);
    std::string sql = c.where_sql;
    std::size_t marks = 0;
    for (char ch : sql) marks += ch == '?';
    if (marks != c.params.size() || c.terms.size() != c.params.size()) std::abort();
    for (const FieldInfo& f : table.fields) erase_all(sql, quote_identifier(f.name) + " = ?");
    erase_all(sql, " AND ");
    if (!sql.empty()) std::abort();
  } catch (const DbError& e) {
    if (e.number() != err::kCriteriaSyntax) std::abort();
  }
  try {
    CompiledSort s = compile_sort(text, table);
    std::string sql = s.order_sql;
    for (const FieldInfo& f : table.fields) {
      erase_all(sql, quote_identifier(f.name) + " ASC");
      erase_all(sql, quote_identifier(f.name) + " DESC");
    }
    erase_all(sql, "rowid ASC");
    erase_all(sql, ", ");
    if (!sql.empty()) std::abort();
  } catch (const DbError& e) {
    if (e.number() != err::kCriteriaSyntax) std::abort();
  }
  return 0;
}
