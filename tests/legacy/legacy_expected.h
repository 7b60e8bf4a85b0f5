/*
 * Builds the expected records in memory, one inner vector of Value per row in column order, for
 * tests to set against what the legacy reader or a migrated file returns. Small helpers wrap
 * literals as text, date and integer values, and the memo builders generate long bodies by rule.
 * Comparison goes by position, so the order of rows and columns is part of the expectation. A
 * field without a value is Value(), kept apart from the empty string text(u"").
 */
#pragma once
// What the legacy fixtures hold, written down independently of the reader: every row of the
// table "ログ" of sample_jet4.mdb (the hard rows one by one, the regular ones by their pattern) and
// of the project's own kel_tables_jet4.mdb.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "db/value.h"
#include "jcode/utf8.h"

namespace kel::legacy::test {

using db::DateTime;
using db::Value;

inline Value text(const char16_t* s) { return Value(std::u16string(s)); }
inline Value date(int y, int mo, int d, int h, int mi, int s) { return Value(DateTime{y, mo, d, h, mi, s}); }
inline Value id(std::int64_t n) { return Value(n); }

inline std::u16string repeat(std::u16string_view piece, std::size_t times) {
  std::u16string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The format must take exactly one int. Its result is UTF-8 and must stay under 128 bytes, since
// snprintf would cut a longer one, possibly inside a character.
inline std::u16string format_text(const char* format, int n) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, n);
  return utf8::to_utf16(buffer);
}

// The 1,500-character memo of row 2, the 34,800-character one of row 3, the 90,000 kana of row 206.
inline std::u16string medium_memo() { return repeat(u"本日はお日柄もよく、", 150); }
inline std::u16string long_memo() {
  std::u16string body;
  // Each line is 5 digits, 22 further characters and CR LF, 29 in all; 1,200 of them give the
  // 34,800.
  for (int i = 1; i <= 1200; ++i)
    body += format_text("%05d", i) + u"行目：日本語の本文テキストです。ＡＢＣ①㈱\uFF5E\r\n";
  return body;
}
inline std::u16string huge_memo() {
  std::u16string body;
  // Cycles through U+3042 to U+3091, so a piece lost or misplaced shows up unless its length is a
  // multiple of 80.
  for (int k = 0; k < 90000; ++k) body.push_back(static_cast<char16_t>(0x3042 + k % 80));
  return body;
}

// Columns: ID, 差出人, 日時, 宛先, ＣＣ, 件名, 内容, Flg, formatno.
inline std::vector<std::vector<Value>> sample_jet4_rows() {
  std::vector<std::vector<Value>> rows = {
      {id(1), text(u"山田 太郎 <taro@example.jp>"), date(2003, 4, 1, 9, 15, 30), text(u"hanako@example.jp"), Value(),
       text(u"会議の件について"), text(u"お疲れ様です。\r\n明日の会議は10時からです。"), Value(true), id(1)},
      {id(2), text(u"Suzuki Ichiro <ichiro@example.com>"), date(1999, 12, 31, 23, 59, 59),
       text(u"a@example.jp; b@example.jp"), text(u"c@example.jp"), text(u"Re: 見積書（第２版）"), Value(medium_memo()),
       Value(false), id(2)},
      {id(3), text(u"佐藤\u3000花子"), date(2024, 2, 29, 12, 0, 0), text(u"髙橋 <takahashi@example.jp>"), text(u""),
       text(u"①②③ ㈱テスト \uFF5E\u301C 𠮷野家 😀"), Value(long_memo()), Value(true), id(0)},
      {id(4), text(u""), Value(), Value(), Value(), Value(), Value(), Value(false), Value()},
      {id(5), text(u"Ünïcödé Lätin1 <x@example.de>"), date(1899, 12, 30, 0, 0, 0), text(u"x"), Value(),
       text(u"Plain ASCII subject"), text(u"Short ASCII memo"), Value(true), id(32767)},
  };
  for (int i = 6; i <= 205; ++i) {
    // 2005-01-01 plus 7 hours and 1 second per row number.
    const std::int64_t seconds = 7LL * 3600 * i + i;
    const int day = static_cast<int>(seconds / 86400);  // rows stay within January to March 2005
    static constexpr int kMonthDays[] = {31, 28, 31};
    // Carries the day count over month ends. Row 205 has 5,166,205 seconds, so day is 59 and mday
    // 60; less 31 and 28 that leaves March 1, and the rest of 68,605 seconds is 19:03:25.
    int month = 1, mday = 1 + day;
    while (mday > kMonthDays[month - 1]) mday -= kMonthDays[month++ - 1];
    const int rest = static_cast<int>(seconds % 86400);
    rows.push_back({id(i), Value(format_text("送信者%03d", i) + format_text(" <user%03d@example.jp>", i)),
                    date(2005, month, mday, rest / 3600, rest / 60 % 60, rest % 60),
                    Value(format_text("dest%03d@example.jp", i)), Value(), Value(format_text("件名%03d：テスト", i)),
                    Value(format_text("本文%03d\r\n二行目", i)), Value(i % 2 == 0), id(i % 3)});
  }
  rows.push_back({id(206), text(u"big@example.jp"), date(2010, 10, 10, 10, 10, 10), Value(), Value(),
                  text(u"巨大な本文"), Value(huge_memo()), Value(false), id(9)});
  return rows;
}

// The gaps in the IDs matter: the migration test expects the next new row to get 11, one above the
// highest here.
inline std::vector<std::vector<Value>> kel_tables_log_rows() {
  return {
      {id(3), text(u"旧 太郎 <old@example.jp>"), date(1998, 7, 1, 8, 30, 0), text(u"a@example.jp"), Value(),
       text(u"旧い記録"), text(u"本文\r\n二行目"), Value(true), id(12)},
      {id(7), text(u""), date(1850, 3, 4, 5, 6, 7), text(u""), text(u""), text(u""), text(u""), Value(false), id(1)},
      {id(10), Value(), date(9999, 12, 31, 23, 59, 59), Value(), Value(), text(u"😀 髙 ①"), Value(), Value(true),
       Value()},
  };
}

inline std::vector<std::vector<Value>> kel_tables_name_rows() {
  const char16_t* names[] = {u"（なし）", u"差出人", u"日時", u"宛先", u"ＣＣ", u"件名", u"内容", u"備考"};
  std::vector<std::vector<Value>> rows;
  // Ids start at 1, so names[3] is id 4, the entry the migration test renames. The bound must
  // match the length of names.
  for (int i = 0; i < 8; ++i) rows.push_back({id(i + 1), text(names[i])});
  return rows;
}

}  // namespace kel::legacy::test
