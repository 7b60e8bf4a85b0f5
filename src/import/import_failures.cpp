/*
 * Turns a failure into the text shown to the person. make_Failure fills an ImportFailure from a
 * number and its fixed description, and failure_Report lays it out as lines ended by "\r", closing
 * with the question whether to go on.
 */
#include "import/import_failures.h"

namespace kel {
namespace {

constexpr std::u16string_view kRule = u"－－－－－－－－－－－－－－－－－－－－－－－－";

void append_decimal(std::u16string& out, std::int64_t n) {
  const std::string digits = std::to_string(n);
  out.append(digits.begin(), digits.end());
}

}  // namespace

std::u16string_view failure_Description(ImportFailureNumber number) {
  switch (number) {
    case ImportFailureNumber::kCutLength:
      return u"切り出す範囲の終わりが始まりより前にあります。";
    case ImportFailureNumber::kNulDelimiter:
      return u"開始位置より前に NUL 文字がありません。";
    case ImportFailureNumber::kFileOpen:
      return u"ファイルを開くことができません。";
    case ImportFailureNumber::kFileRead:
      return u"ファイルを読み込むことができません。";
    case ImportFailureNumber::kFileDelete:
      return u"ファイルを削除することができません。";
  }
  // Reached for a number outside the cases above, which gives an empty description rather than an
  // error.
  return u"";
}

ImportFailure make_Failure(ImportFailureNumber number, std::u16string field_name, std::u16string value) {
  ImportFailure f;
  f.number = static_cast<int>(number);
  f.description = std::u16string(failure_Description(number));
  f.field_name = std::move(field_name);
  f.value = std::move(value);
  return f;
}

std::u16string failure_Report(const ImportFailure& failure, std::int64_t sequence) {
  std::u16string t;
  t.reserve(256 + failure.value.size());
  t += kRule;
  t += u'\r';
  t += u"　エラーが発生しました。確認してください｡\r";
  t += u"　データの変更は、フォーマットの作成で可能です。\r";
  t += kRule;
  t += u'\r';
  t += u"エラー　：　";
  append_decimal(t, failure.number);
  t += u'\r';
  t += u"　　　　　　";
  t += failure.description;
  t += u'\r';
  t += u"ﾃﾞｰﾀ番号：　";
  // `sequence` counts from 0 and people count from 1, so the first mail is shown as 1.
  append_decimal(t, sequence + 1);
  t += u'\r';
  // A failed date criterion has the fixed field name 日時 and its value on the same line; field_name
  // is not used. Otherwise the value starts on a line of its own, since it may be long.
  if (failure.date_criterion) {
    t += u"項目名　：　日時\r";
    t += u"内　　容：　";
    t += failure.value;
    t += u'\r';
  } else {
    t += u"項目名　：　";
    t += failure.field_name;
    t += u'\r';
    t += u"内　　容：\r";
    t += failure.value;
    t += u'\r';
  }
  t += kRule;
  t += u'\r';
  t += u'\r';
  t += u"処理を続行しますか？";
  return t;
}

}  // namespace kel
