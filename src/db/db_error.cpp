/*
 * Turns the engine's error numbers into Japanese descriptions and throws them. throw_error has
 * describe_error take the fixed sentence for the number and add the caller's detail in brackets;
 * the DbError then keeps the result twice, as UTF-8 for what() and as UTF-16 for description().
 */
#include "db/db_error.h"

#include "jcode/utf8.h"

namespace kel::db {

// The base class is initialised first, so the text is still whole when it is converted; only then
// is it moved into description_.
DbError::DbError(int number, std::u16string description)
    : std::runtime_error(utf8::from_utf16(description)), number_(number), description_(std::move(description)) {}

namespace {

std::u16string_view standard_text(int number) {
  switch (number) {
    case err::kInvalidArgument:
      return u"引数が無効です。";
    case err::kUpdateWithoutEdit:
      return u"AddNew または Edit が実行されていないため、更新できません。";
    case err::kNoCurrentRecord:
      return u"カレント レコードがありません。";
    case err::kFileNotFound:
      return u"ファイルが見つかりません。";
    case err::kReadOnly:
      return u"データベースが読み取り専用のため、更新できません。";
    case err::kDiskFull:
      return u"ディスクに書き込めません (容量不足、メモリ不足または入出力エラー)。";
    case err::kCorrupt:
      return u"データベースが破損しています。";
    case err::kCannotOpen:
      return u"ファイルを開くことができません (使用中、アクセス権がない、またはファイルではありません)。";
    case err::kCriteriaSyntax:
      return u"式の構文エラーです。";
    case err::kTableNotFound:
      return u"入力テーブルが見つかりません。";
    case err::kFieldNotUpdatable:
      return u"フィールドを更新できません。";
    case err::kRecordDeleted:
      return u"レコードは削除されています。";
    case err::kFileExists:
      return u"データベースは既に存在します。";
    case err::kOperationNotSupported:
      return u"この種類のオブジェクトではこの操作はサポートされていません。";
    case err::kItemNotFound:
      return u"コレクションに項目が見つかりません。";
    case err::kNullNotAllowed:
      return u"フィールドには Null 値を入力できません。";
    case err::kNotADatabase:
      return u"データベースの形式を認識できません。";
    case err::kObjectClosed:
      return u"オブジェクトが無効か、設定されていません。";
    case err::kTypeConversion:
      return u"データ型の変換エラーです。";
    // Numbers without a sentence of their own, kReservedError among them, end here, so only the
    // detail tells such errors apart.
    default:
      return u"データベース エンジンのエラーです。";
  }
}

}  // namespace

std::u16string describe_error(int number, std::u16string_view detail) {
  std::u16string text(standard_text(number));
  // A detail of "ID" adds " (ID)" after the sentence; an empty one adds no brackets.
  if (!detail.empty()) {
    text += u" (";
    text += detail;
    text += u")";
  }
  return text;
}

void throw_error(int number, std::u16string_view detail) { throw DbError(number, describe_error(number, detail)); }

}  // namespace kel::db
