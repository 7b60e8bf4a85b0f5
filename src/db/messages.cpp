/*
 * Builds the message texts that need a path, a name or an error description by joining it to a
 * fixed Japanese sentence. The caller gets a string of its own, independent of the views passed
 * in.
 */
#include "db/messages.h"

namespace kel::db {

namespace {
std::u16string joined(std::u16string_view a, std::u16string_view b) {
  std::u16string out(a);
  out += b;
  return out;
}
}  // namespace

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
// Here the fixed text comes first and the caller's part last, the other way round from the other
// messages.
std::u16string compaction_failed_message(std::u16string_view description) {
  return joined(u"処理を中断します。\r\n", description);
}
std::u16string cannot_create_message(std::u16string_view name) {
  return joined(name, u"\u3000を作成することができません。\r\nデータ名を確認して下さい。");
}

}  // namespace kel::db
