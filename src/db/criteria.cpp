/*
 * Compiles criteria and sort texts to SQL in one pass from left to right. A Parser keeps the text
 * and a cursor; compile_criteria and compile_sort ask it for one term after another and append SQL
 * as each is read. Names are resolved to schema positions first, so the SQL is spelled from the
 * schema and not from the text. A mismatch throws at once, so the caller gets a whole result or
 * none.
 */
#include "db/criteria.h"

#include <optional>

#include "db/db_error.h"
#include "db/value_conversion.h"
#include "jcode/ignore_case.h"
#include "jcode/utf8.h"

namespace kel::db {

namespace {

[[noreturn]] void refuse(std::u16string_view text) { throw_error(err::kCriteriaSyntax, text); }

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

// Everything from 0x80 up counts, so Japanese names need no brackets. A full-width space is
// therefore part of a name, not a blank.
bool is_name_char(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c >= 0x80;
}

// A cursor over the text being parsed; every failure refuses the whole text.
class Parser {
 public:
  // Keeps a view and a reference, so the text and the table must outlive the parser.
  Parser(std::u16string_view text, const TableSchema& table) : text_(text), table_(table) {}

  bool at_end() {
    skip_blanks();
    return pos_ == text_.size();
  }

  void skip_blanks() {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
  }

  // A bare word of name characters at the cursor (not consumed when `consume` is false).
  std::u16string_view word() {
    // The cursor stays put; keyword() and field() advance it by the length returned.
    std::size_t end = pos_;
    while (end < text_.size() && is_name_char(text_[end])) ++end;
    return text_.substr(pos_, end - pos_);
  }

  // Consumes `keyword` (ignoring case) when it stands at the cursor as a whole word.
  bool keyword(std::u16string_view keyword) {
    skip_blanks();
    std::u16string_view w = word();
    // The whole word is compared, so "ANDY" does not match "AND". On a mismatch only the blanks
    // are consumed, which lets callers try one keyword after another.
    if (!equal_IgnoringCase(w, keyword)) return false;
    pos_ += w.size();
    return true;
  }

  int field() {
    skip_blanks();
    std::u16string_view name;
    if (pos_ < text_.size() && text_[pos_] == u'[') {
      std::size_t close = text_.find(u']', pos_ + 1);
      if (close == std::u16string_view::npos) refuse(text_);
      name = text_.substr(pos_ + 1, close - pos_ - 1);
      if (name.find(u'[') != std::u16string_view::npos) refuse(text_);
      pos_ = close + 1;
    } else {
      name = word();
      // A bare name may not begin with a digit; in brackets it may, as in [1st].
      if (name.empty() || (name[0] >= u'0' && name[0] <= u'9')) refuse(text_);
      pos_ += name.size();
    }
    int index = table_.find(name);
    if (name.empty() || index < 0) refuse(text_);
    return index;
  }

  void expect(char16_t c) {
    skip_blanks();
    if (pos_ >= text_.size() || text_[pos_] != c) refuse(text_);
    ++pos_;
  }

  Value literal() {
    skip_blanks();
    if (pos_ >= text_.size()) refuse(text_);
    char16_t c = text_[pos_];
    if (c == u'\'') {
      std::u16string value;
      ++pos_;
      for (;;) {
        if (pos_ >= text_.size()) refuse(text_);
        if (text_[pos_] == u'\'') {
          // Two quotes give one and the text goes on: '''' is a text of one quote, while '' ends
          // at once as the empty text.
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == u'\'') {
            value.push_back(u'\'');
            pos_ += 2;
            continue;
          }
          ++pos_;
          return Value(std::move(value));
        }
        value.push_back(text_[pos_++]);
      }
    }
    if (c == u'#') {
      std::size_t close = text_.find(u'#', pos_ + 1);
      if (close == std::u16string_view::npos) refuse(text_);
      auto date = parse_date_text(text_.substr(pos_ + 1, close - pos_ - 1));
      if (!date) refuse(text_);
      pos_ = close + 1;
      return Value(*date);
    }
    if (c == u'-' || (c >= u'0' && c <= u'9')) {
      std::size_t start = pos_;
      if (c == u'-') ++pos_;
      std::int64_t v = 0;
      std::size_t digits = 0;
      while (pos_ < text_.size() && text_[pos_] >= u'0' && text_[pos_] <= u'9') {
        // Eighteen digits stay below the 64-bit limit of about 9.2e18, so the sum cannot overflow.
        // Leading zeros count too.
        if (++digits > 18) refuse(text_);
        v = v * 10 + (text_[pos_++] - u'0');
      }
      // Refuses a lone "-" and digits that run into a name, such as 12abc.
      if (digits == 0 || (pos_ < text_.size() && is_name_char(text_[pos_]))) refuse(text_);
      return Value(text_[start] == u'-' ? -v : v);
    }
    if (keyword(u"true")) return Value(true);
    if (keyword(u"false")) return Value(false);
    refuse(text_);
  }

  // After a term or a sort key: the end, or a separator followed by more.
  bool more_terms_joined_by_and() {
    if (at_end()) return false;
    std::size_t before = pos_;
    // at_end() has skipped the blanks, so the character before the cursor shows whether there were
    // any: 'x'AND is refused, 'x' AND goes on.
    if (before == 0 || !is_blank(text_[before - 1])) refuse(text_);
    if (!keyword(u"AND")) refuse(text_);
    // A bracket may follow directly, as in AND[b]=1; a text that ends after AND is refused.
    if (pos_ >= text_.size() || !(is_blank(text_[pos_]) || text_[pos_] == u'[')) refuse(text_);
    return true;
  }

  std::u16string_view text() const { return text_; }

 private:
  std::u16string_view text_;
  const TableSchema& table_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string quote_identifier(std::u16string_view name) {
  std::string out = "\"";
  // Going byte by byte is enough, as no byte of a multi-byte UTF-8 character equals a double
  // quote.
  for (char c : utf8::from_utf16(name)) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string column_sql(const FieldInfo& field) {
  if (field.mark_table.empty()) return quote_identifier(field.name);
  // The test gives 1 or 0, so an ascending sort puts unmarked rows first.
  return "(rowid IN (SELECT \"id\" FROM " + field.mark_table + "))";
}

CompiledCriteria compile_criteria(std::u16string_view text, const TableSchema& table, std::string_view text_collation) {
  CompiledCriteria out;
  Parser parser(text, table);
  if (parser.at_end()) return out;
  do {
    CriteriaTerm term;
    term.field = parser.field();
    parser.expect(u'=');
    Value literal = parser.literal();
    auto converted = convert_for_field(table.fields[term.field], literal);
    // Null is refused because "= NULL" matches no row in SQL.
    if (!converted || converted->is_null()) refuse(text);
    term.value = std::move(*converted);
    if (!out.where_sql.empty()) out.where_sql += " AND ";
    const FieldInfo& field = table.fields[term.field];
    if (!field.mark_table.empty()) {
      // The marked rows are read from the narrow table of the marks, never by a scan of the rows.
      const bool marked = term.value.kind() == Value::Kind::Boolean ? term.value.boolean() : !term.value.is_null();
      out.where_sql +=
          std::string(marked ? "rowid IN" : "rowid NOT IN") + " (SELECT \"id\" FROM " + field.mark_table + ")";
      // This term has no "?", so nothing goes into params; adding its value would shift the later
      // bindings.
      out.terms.push_back(std::move(term));
      continue;
    }
    out.where_sql += quote_identifier(field.name) + " = ?";
    const FieldType type = table.fields[term.field].type;
    if (!text_collation.empty() && (type == FieldType::Text || type == FieldType::Memo))
      out.where_sql += " COLLATE " + std::string(text_collation);
    // Copied before the term is moved away on the next line.
    out.params.push_back(term.value);
    out.terms.push_back(std::move(term));
  } while (parser.more_terms_joined_by_and());
  return out;
}

CompiledSort compile_sort(std::u16string_view text, const TableSchema& table) {
  CompiledSort out;
  Parser parser(text, table);
  bool by_row_id = false;
  if (!parser.at_end()) {
    for (;;) {
      SortTerm term;
      term.field = parser.field();
      // The direction is optional: ASC is consumed if present, and ascending is the default.
      if (parser.keyword(u"DESC"))
        term.descending = true;
      else
        parser.keyword(u"ASC");
      if (!out.order_sql.empty()) out.order_sql += ", ";
      out.order_sql += column_sql(table.fields[term.field]) + (term.descending ? " DESC" : " ASC");
      by_row_id = by_row_id || table.fields[term.field].row_id;
      out.terms.push_back(term);
      if (parser.at_end()) break;
      parser.expect(u',');
    }
  }
  // The row id breaks ties so that equal keys keep a fixed order. When the text already sorts by
  // the row id field, no ties are left and nothing is added.
  if (!by_row_id) out.order_sql += out.order_sql.empty() ? "rowid ASC" : ", rowid ASC";
  return out;
}

}  // namespace kel::db
