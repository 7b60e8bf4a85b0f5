#pragma once
// Opening a data file of the earlier layout for writing brings it over to the split layout once
// (db/mail_layout.h): one transaction, shown on the progress panel under its own label, with
// STOP. Stopped or failed, the file keeps the earlier layout, which every command still reads and
// writes, and the person is told so.

#include <string_view>

#include "core/user_interface.h"
#include "db/database.h"
#include "db/mail_layout.h"
#include "legacy/migration.h"

namespace kel::datafiles {

inline constexpr std::u16string_view kLayoutConversionLabel = u"データファイルを新しい形式に変換しています";
inline constexpr std::u16string_view kLayoutStoppedMessage =
    u"データファイルの形式の変換を中止しました。\rデータファイルは元の形式のままです。";
inline constexpr std::u16string_view kLayoutFailedMessage =
    u"データファイルを新しい形式に変換できませんでした。\rデータファイルは元の形式のままです。";

// Converts the open database when it is a data file of the earlier layout (with its tables
// "format" and "名称") and was opened for writing. The
// hooks show the run (progress protocol -3 with 100, the percentage, -4, -2; the label) and ask
// for STOP. A failure other than a file in use is told (with the engine's description) and
// swallowed; a file in use throws as the open would.
db::LayoutConversion bring_LayoutOver(db::Database& database, UserInterface& ui, const legacy::MigrationHooks& hooks);

}  // namespace kel::datafiles
