#pragma once
// The texts the data-file commands show, exactly as people see them. CR is "\r", CR LF "\r\n".

#include <string>
#include <string_view>

namespace kel::db {

// The template "Kel.org" is missing (four lines, each followed by a carriage return).
inline constexpr std::u16string_view kTemplateMissingMessage =
    u"Kel.org\u3000がありません。\r"
    u"このファイルはセットアップ時に添付され\r"
    u"ています｡圧縮ファイルを解凍しファイルを\r"
    u"ＫＥｌＫｅｌ．ＥＸＥと同じホルダにコピーしてください｡ \r";

// path & "　はＫｅｌＫｅｌファイルではありません。" & CR & "確認して下さい。"
std::u16string not_a_data_file_message(std::u16string_view path);
// path & "　を開くことができません。" & CR & "確認して下さい。"
std::u16string cannot_open_message(std::u16string_view path);
// fname & CR & "拡張子が違います。データファイルではありません｡"
std::u16string wrong_extension_message(std::u16string_view path);
// name & "　は作成済みです。"
std::u16string already_exists_message(std::u16string_view name);
// node text & "　を削除することができません。" & CR LF & CR LF & "使用中のデータは削除することはできません。"
std::u16string cannot_delete_message(std::u16string_view name);
// "処理を中断します。" & CR LF & the engine's description
std::u16string compaction_failed_message(std::u16string_view description);

inline constexpr std::u16string_view kNewDataPrompt = u"新規データを作成します。\r\nデータ名を入力して下さい。";
inline constexpr std::u16string_view kDeleteQuestion = u"選択されているデータを削除してもよろしいですか？";

// A new-file name that is empty after the cuts, or that the file system refuses.
inline constexpr std::u16string_view kEmptyDataNameMessage = u"データ名がありません。\r\n確認して下さい。";
std::u16string cannot_create_message(std::u16string_view name);

}  // namespace kel::db
