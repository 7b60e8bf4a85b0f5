#pragma once
// Where a data file keeps its mails and their search marks.
//
// Split layout (the template's, data/template/10_schema*.sql): the mails in the table "kel_mail",
// the ids of the marked mails in the narrow table "kel_mark", and "ログ" a view over the two with
// the columns of old ("Flg" 1 or 0), written through INSTEAD OF triggers in plain SQL, so that the
// sqlite3 tool reads and writes "ログ" as it always did. Triggers on "kel_mail" note the ids that
// other programs change in "kel_outside_changes" for the search. The program's own connections
// run without triggers (Connection::open) and write the two tables directly.
//
// Earlier layout (every file written before): "ログ" a table holding the mails with their mark in
// its column "Flg". The record sets work on both (Connection::table); a file of the earlier layout
// is brought over once when it is opened for writing (convert_MailLayout), in one transaction.

#include <cstdint>
#include <functional>
#include <string>

namespace kel::db {

class Connection;

inline constexpr const char* kMailTable = "kel_mail";
inline constexpr const char* kMarkTable = "kel_mark";
inline constexpr const char* kOutsideChangesTable = "kel_outside_changes";

enum class MailLayout {
  Split,    // "ログ" is the view over kel_mail and kel_mark
  Earlier,  // "ログ" is a table with the column "Flg"
  Other,    // neither (the data-file test decides what such a file is)
};

MailLayout mail_Layout(Connection& connection);

// The SQL that makes the marks table, the outside-changes table, the view "ログ" and the triggers
// (data/template/10_schema_log_view.sql, built into the program).
const std::string& log_view_sql();

// How a conversion shows itself: `progress(done, total)` now and then (done counts work units of
// the one long statement; total is an estimate), returning false to stop.
using LayoutProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

enum class LayoutConversion {
  Converted,
  NotNeeded,  // the file has the split layout already, or is no data file of the earlier one
  Stopped,    // STOP: rolled back, the file keeps the earlier layout
};

// Brings a file of the earlier layout over to the split one in one transaction: "ログ" renamed to
// "kel_mail" (its indexes go with it), the marks copied into "kel_mark" through the index of the
// mark, the index and the column "Flg" dropped, the view and triggers made. A kill at any moment
// leaves the one layout or the other. Throws DbError on failure (rolled back, nothing changed).
LayoutConversion convert_MailLayout(Connection& connection, const LayoutProgress& progress = {});

}  // namespace kel::db
