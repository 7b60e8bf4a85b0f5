/*
 * Checks the two compilers that turn the program's criteria and sort texts into SQL. Criteria
 * become quoted column names with placeholders, and the values travel separately as parameters;
 * sort texts become an ORDER BY list. Both look names up in a TableSchema, so a field the table
 * lacks is refused with a DbError. No database is opened: the tests compare the generated text and
 * values directly.
 */
#include <gtest/gtest.h>

#include "db/criteria.h"
#include "db/db_error.h"
#include "jcode/utf8.h"

namespace kel::db {
namespace {

TableSchema log_table() {
  TableSchema t;
  t.name = u"ログ";
  t.fields = {
      field_info_from_declaration(u"ID", "INTEGER"),        field_info_from_declaration(u"差出人", "VARCHAR(255)"),
      field_info_from_declaration(u"日時", "DATETIME"),     field_info_from_declaration(u"宛先", "VARCHAR(255)"),
      field_info_from_declaration(u"ＣＣ", "VARCHAR(255)"), field_info_from_declaration(u"件名", "VARCHAR(255)"),
      field_info_from_declaration(u"内容", "TEXT"),         field_info_from_declaration(u"Flg", "BOOLEAN"),
      field_info_from_declaration(u"formatno", "SMALLINT")};
  // The ID stands for SQLite's rowid, which matters to the sort test: a sort by ID gets no further
  // rowid key. The index relies on ID being the first field above.
  t.fields[0].row_id = true;
  t.fields[0].auto_increment = true;
  return t;
}

// The values in params stand in the order of the question marks in sql.
struct GoodCase {
  const char16_t* text;
  const char* sql;
  std::vector<Value> params;
};

// A doubled quote inside a literal is one quote, so 'x'' OR 1=1 --' is a single value and its OR
// stays data. Column names take the schema's spelling, flg becoming "Flg", and a value takes the
// field's type: a quoted date compared with 日時 arrives as a DateTime. Blank text gives no
// condition and no parameters.
TEST(Criteria, TheProgramsOwnTextsBecomeBoundSql) {
  const TableSchema t = log_table();
  const GoodCase cases[] = {
      {u"[件名] = 'it''s' AND [日時] = #1999/05/10#",
       "\"件名\" = ? AND \"日時\" = ?",
       {Value(u"it's"), Value(DateTime{1999, 5, 10, 0, 0, 0})}},
      {u"[Flg] = true", "\"Flg\" = ?", {Value(true)}},
      {u"[flg] = FALSE", "\"Flg\" = ?", {Value(false)}},
      {u"[件名] = 'Re: test' AND [差出人] = 'info'",
       "\"件名\" = ? AND \"差出人\" = ?",
       {Value(u"Re: test"), Value(u"info")}},
      {u" id = 3", "\"ID\" = ?", {Value(3)}},
      {u"[日時] = #1999/5/1 9:05:03#", "\"日時\" = ?", {Value(DateTime{1999, 5, 1, 9, 5, 3})}},
      {u"[日時] = '1999/05/10 9:05:03'", "\"日時\" = ?", {Value(DateTime{1999, 5, 10, 9, 5, 3})}},
      {u"[件名] = ''''", "\"件名\" = ?", {Value(u"'")}},
      {u"[件名] = ''", "\"件名\" = ?", {Value(u"")}},
      {u"[件名] = 'a; DROP TABLE ログ; --'", "\"件名\" = ?", {Value(u"a; DROP TABLE ログ; --")}},
      {u"[件名] = 'x'' OR 1=1 --'", "\"件名\" = ?", {Value(u"x' OR 1=1 --")}},
      {u"[formatno] = -2", "\"formatno\" = ?", {Value(-2)}},
      {u"", "", {}},
      {u"   ", "", {}},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(utf8::from_utf16(c.text));
    CompiledCriteria compiled = compile_criteria(c.text, t);
    EXPECT_EQ(compiled.where_sql, c.sql);
    EXPECT_EQ(compiled.params, c.params);
  }
}

// The grammar is a chain of field = value joined by AND, and whatever falls outside it is refused,
// harmless or not. Values must also fit the field: 99999 is too large for the SMALLINT formatno,
// and 1999/13/01 has no valid month.
TEST(Criteria, AnythingElseIsRefusedAsACriteriaError) {
  const TableSchema t = log_table();
  const char16_t* hostile[] = {
      u"[件名] = 'x' OR 1=1",
      u"[件名] = 'x' OR [件名] = 'y'",
      u"[件名] = 'x'; DROP TABLE ログ",
      u"[件名] = 'unterminated",
      u"[件名] = 'a' 'b'",
      u"[件名] = 'x'AND [差出人] = 'y'",
      u"[件名]] = 'x'",
      u"[[件名] = 'x'",
      u"[件名 = 'x'",
      u"[件名\"] = 'x'",
      u"[件名] LIKE 'x%'",
      u"[件名] <> 'x'",
      u"[件名] = x",
      u"[件名] =",
      u"= 'x'",
      u"[nosuchfield] = 'x'",
      u"[] = 'x'",
      u"[日時] = #1999/13/01#",
      u"[日時] = #abc#",
      u"[日時] = #1999/05/10",
      u"[日時] = 'abc'",
      u"[Flg] = 'maybe'",
      u"[formatno] = 99999",
      u"[formatno] = 12abc",
      u"[件名] = 'x' AND",
      u"AND [件名] = 'x'",
      u"[件名] = 'x' AND AND [件名] = 'y'",
      u"rowid = 1",
      u"sqlite_master = 1",
      u"1 = 1",
      u"[件名] = 'x' -- comment",
      u"[件名] = 'x' /* */",
      u"[件名] = null",
      u"[件名] = (SELECT 1)",
      u"[件名] = 99999999999999999999999",
      u"[件名]\n= 'x'",
  };
  for (const char16_t* text : hostile) {
    SCOPED_TRACE(utf8::from_utf16(text));
    try {
      compile_criteria(text, t);
      // Reached when nothing was thrown. An exception of another type is not caught below and
      // fails the test as well.
      ADD_FAILURE() << "accepted";
    } catch (const DbError& e) {
      EXPECT_EQ(e.number(), err::kCriteriaSyntax);
    }
  }
}

// The text grows by one character a round and is compiled each time, so every prefix is tried.
// Both outcomes are fine: a clean compile or a criteria error.
TEST(Criteria, ByteNoiseNeverCrashesAndNeverReachesTheSql) {
  const TableSchema t = log_table();
  std::u16string text = u"[件名] = '";
  const char16_t pieces[] = {u'\'', u'[', u']', u';', u'"', u'#', u'=', u' ', u'A', u'N', u'D', u'\0', u'x', u'日'};
  // A fixed start value makes every run produce the same texts, so a failure can be repeated.
  unsigned state = 12345;
  for (int i = 0; i < 3000; ++i) {
    state = state * 1103515245 + 12345;
    // The low bits of such a generator repeat quickly, hence the shift. With a 32-bit unsigned,
    // the first round gives 54236, and 54236 % 14 is 0: a quote, which makes the valid text [件名] =
    // ''.
    text.push_back(pieces[(state >> 16) % std::size(pieces)]);
    try {
      CompiledCriteria c = compile_criteria(text, t);
      // Whatever is accepted is made of quoted column names, "= ?" and " AND " only.
      std::string sql = c.where_sql;
      // Conditions are erased first and the joining words after them, so two conditions shrink to
      // " AND " and then to nothing. Any remainder is text that came through from the input.
      for (const FieldInfo& f : t.fields) {
        std::string quoted = quote_identifier(f.name) + " = ?";
        for (auto pos = sql.find(quoted); pos != std::string::npos; pos = sql.find(quoted))
          sql.erase(pos, quoted.size());
      }
      for (auto pos = sql.find(" AND "); pos != std::string::npos; pos = sql.find(" AND ")) sql.erase(pos, 5);
      EXPECT_EQ(sql, "");
    } catch (const DbError& e) {
      EXPECT_EQ(e.number(), err::kCriteriaSyntax);
    }
  }
}

// The closing rowid key gives rows with equal keys a fixed order. ID is already unique and needs
// none. A missing direction means ascending, and an empty text sorts by rowid alone.
TEST(Sort, KeysWithDirectionAndTheIdLast) {
  const TableSchema t = log_table();
  EXPECT_EQ(compile_sort(u"[日時] Desc", t).order_sql, "\"日時\" DESC, rowid ASC");
  EXPECT_EQ(compile_sort(u"[件名] Asc", t).order_sql, "\"件名\" ASC, rowid ASC");
  EXPECT_EQ(compile_sort(u"[件名]", t).order_sql, "\"件名\" ASC, rowid ASC");
  EXPECT_EQ(compile_sort(u"[ID] Desc", t).order_sql, "\"ID\" DESC");
  EXPECT_EQ(compile_sort(u"[差出人] asc, [日時] DESC", t).order_sql, "\"差出人\" ASC, \"日時\" DESC, rowid ASC");
  EXPECT_EQ(compile_sort(u"", t).order_sql, "rowid ASC");
  EXPECT_TRUE(compile_sort(u"[日時] Desc", t).terms[0].descending);
  // Column numbers are refused too, although SQL itself would accept ORDER BY 1, and so is a
  // trailing comma.
  for (const char16_t* bad : {u"[日時] Down", u"[日時]; DROP TABLE x", u"[nope] Asc", u"[日時] Desc Asc", u"[日時],",
                              u"(SELECT 1)", u"[日時] Desc, 1"}) {
    SCOPED_TRACE(utf8::from_utf16(bad));
    EXPECT_THROW(compile_sort(bad, t), DbError);
  }
}

}  // namespace
}  // namespace kel::db
