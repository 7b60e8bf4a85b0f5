#pragma once
// The texts the data-file commands show, exactly as people see them. CR is "\r", CR LF "\r\n".

#include <cstdint>
#include <optional>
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

// path & "　は他のプログラムが使用中です。" & CR & "そのプログラムを終了してから、もう一度実行して下さい。"
std::u16string in_use_message(std::u16string_view path);

// Why a compaction stops (after "処理を中断します。" & CR LF).
inline constexpr std::u16string_view kDamagedFileText =
    u"データファイルが破損しています。\r\n「データの修復」で読み出せるレコードを救い出すことができます。";
inline constexpr std::u16string_view kCompactionRunningText =
    u"このフォルダでは別の圧縮または修復が実行中です。\r\n終わってから、もう一度実行して下さい。";
inline constexpr std::u16string_view kBackupKeptText =
    u"バックアップはそのまま残しました。\r\n必要なら別の場所へ移してから、もう一度実行して下さい。";
// A file operation of the swap or of the work folder failed; the system's detail follows.
std::u16string file_operation_failed_text(std::u16string_view detail);

// The result of "データの修復(&R)": how many records were saved and how many could not be read.
std::u16string repair_report_message(bool damaged, std::int64_t saved, std::int64_t unreadable);
// Asked before a backup holding more records (or an unknown number) is replaced.
std::u16string replace_backup_question(std::u16string_view backup, std::optional<std::int64_t> backup_records,
                                       std::int64_t new_records);

inline constexpr std::u16string_view kNewDataPrompt = u"新規データを作成します。\r\nデータ名を入力して下さい。";
inline constexpr std::u16string_view kDeleteQuestion = u"選択されているデータを削除してもよろしいですか？";

// A new-file name that is empty after the cuts, or that the file system refuses.
inline constexpr std::u16string_view kEmptyDataNameMessage = u"データ名がありません。\r\n確認して下さい。";
std::u16string cannot_create_message(std::u16string_view name);

}  // namespace kel::db
