#pragma once
// Moving mails of the open data file into another data file (data sheet popup "移動").
//
// Each mail goes through the import's duplicate check against the target; a new one is added to
// the target. Mails are handled in batches: the source's write lock is taken first (so a source
// that cannot be written stops the move before the target receives anything), then the target's
// batch is committed (durable: WAL with synchronous=FULL), and only then are the stored mails
// deleted from the source. The target notes the copies it received until the source has let their
// mails go (table "kel_move_pending"). A kill at any moment therefore leaves every mail in the
// source, the target or both; moving the same selection again stores nothing twice, and a mail
// whose noted copy in the target is identical (every field but "ID") is deleted from the source
// and counted as moved, which completes the interrupted move.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/user_interface.h"
#include "db/database.h"
#include "db/record_set.h"

namespace kel {
class ProgressBar;
}

namespace kel {

inline constexpr std::u16string_view kTargetCannotOpenMessage =
    u"データを開くことができません。\rＫｅｌデータでない可能性があります。\r確認して下さい。";
inline constexpr std::u16string_view kSourceNotKelKelMessage = u"ＫｅｌＫｅｌデータではありません。\r確認して下さい。";
inline constexpr std::u16string_view kAlreadyStoredMessage = u"データが登録されています｡移動できません｡";

// Why a move stopped before its last mail (one of the two, then the cause's description).
inline constexpr std::u16string_view kSourceNotWritableMessage =
    u"移動元のデータに書き込めないため、移動を中止しました。";
inline constexpr std::u16string_view kTargetNotWritableMessage =
    u"移動先のデータに書き込めないため、移動を中止しました。";

struct TransferCounts {
  std::int32_t moved = 0;
  std::int32_t duplicates = 0;
  std::int32_t errors = 0;
  // Not empty when a file failure (locked, full, damaged, read-only) stopped the move: the message
  // that says so and why; the mails not handled stay in the source. The caller shows it.
  std::u16string failure;
};

// "登録 : " + moved + "　重複 : " + duplicates + "　エラー : " + errors
std::u16string transfer_counts_message(const TransferCounts& counts);

// Mails stored in the target per batch before the source loses them.
inline constexpr int kTransferBatch = 500;

// Moves the given rows of `source` (the open data file's view, over `source_db`) into the data
// file at `target_path`. nullopt when the target cannot be opened or the source is no KelKel data
// (message shown, nothing changed); else the counts and, when the move stopped early, its cause
// (the caller shows both). Progress: -3 with the number of rows, one call per row, -2.
std::optional<TransferCounts> move_Records(UserInterface& ui, db::Database& source_db, db::RecordSet& source,
                                           const std::vector<db::Bookmark>& rows, const std::u16string& target_path,
                                           ProgressBar* progress = nullptr);

// The same into a target database already open (which stays open).
std::optional<TransferCounts> move_RecordsInto(UserInterface& ui, db::Database& source_db, db::RecordSet& source,
                                               const std::vector<db::Bookmark>& rows, db::Database& target_db,
                                               ProgressBar* progress = nullptr);

}  // namespace kel
