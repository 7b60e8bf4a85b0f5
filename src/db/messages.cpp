/*
 * Builds the texts the data-file commands show, by putting a path, name, count or detail next to
 * fixed wording. Each function returns a new string and keeps no state, so the calls can come in
 * any order. The line breaks belong to the wording: some texts use a lone CR and others CR LF, so
 * they must not be unified.
 */
#include "db/messages.h"

#include "jcode/utf8.h"

namespace kel::db {

namespace {
std::u16string joined(std::u16string_view a, std::u16string_view b) {
  std::u16string out(a);
  out += b;
  return out;
}
}  // namespace

// The path goes in unchanged, followed by an ideographic space (U+3000) that sets it off from the
// sentence.
std::u16string not_a_data_file_message(std::u16string_view path) {
  return joined(path, u"\u3000はＫｅｌＫｅｌファイルではありません。\r確認して下さい。");
}
std::u16string cannot_open_message(std::u16string_view path) {
  return joined(path, u"\u3000を開くことができません。\r確認して下さい。");
}
std::u16string wrong_extension_message(std::u16string_view path) {
  return joined(path, u"\r拡張子が違います。データファイルではありません｡");
}
std::u16string already_exists_message(std::u16string_view name) { return joined(name, u"\u3000は作成済みです。"); }
std::u16string cannot_delete_message(std::u16string_view name) {
  return joined(name, u"\u3000を削除することができません。\r\n\r\n使用中のデータは削除することはできません。");
}
std::u16string compaction_failed_message(std::u16string_view description) {
  return joined(u"処理を中断します。\r\n", description);
}
std::u16string cannot_create_message(std::u16string_view name) {
  return joined(name, u"\u3000を作成することができません。\r\nデータ名を確認して下さい。");
}

std::u16string in_use_message(std::u16string_view path) {
  return joined(path, u"\u3000は他のプログラムが使用中です。\rそのプログラムを終了してから、もう一度実行して下さい。");
}
// An empty detail leaves the sentence alone, so no empty pair of brackets is shown.
std::u16string file_operation_failed_text(std::u16string_view detail) {
  std::u16string text = u"ファイルを置き換えることができません。";
  if (!detail.empty()) text += u" (" + std::u16string(detail) + u")";
  return text;
}

namespace {
// Plain ASCII digits without grouping: 1234567 stays "1234567".
std::u16string number(std::int64_t n) { return utf8::to_utf16(std::to_string(n)); }
}  // namespace

// `unreadable` is shown only for a damaged file; otherwise the count of `saved` records stands
// alone.
std::u16string repair_report_message(bool damaged, std::int64_t saved, std::int64_t unreadable) {
  if (!damaged) return u"データファイルに破損は見つかりませんでした。\r\nレコード : " + number(saved) + u" 件";
  return u"データファイルを修復しました。\r\n救い出したレコード : " + number(saved) +
         u" 件\r\n読み出せなかったレコード : " + number(unreadable) + u" 件";
}

// nullopt means the backup's records could not be counted, which differs from a count of 0: that
// one is shown as a number.
std::u16string replace_backup_question(std::u16string_view backup, std::optional<std::int64_t> backup_records,
                                       std::int64_t new_records) {
  std::u16string text(backup);
  text += backup_records ? u"\u3000には " + number(*backup_records) + u" 件のレコードがあり、"
                         : std::u16string(u"\u3000は一部が読み出せないため、レコード数を確かめられません。");
  text += u"\r\n新しいファイルのレコードは " + number(new_records) + u" 件です。\r\n";
  text += u"このバックアップを置き換えてもよろしいですか？";
  return text;
}

}  // namespace kel::db
