/*
 * Runs the layout conversion and turns its outcome into panel updates, messages and a return
 * value. The panel is closed before a message appears or an error leaves.
 */
#include "datafiles/layout_conversion.h"

#include <algorithm>

#include "db/connection.h"
#include "db/db_error.h"

namespace kel::datafiles {

db::LayoutConversion bring_LayoutOver(db::Database& database, UserInterface& ui, const legacy::MigrationHooks& hooks) {
  db::Connection& c = *database.connection();
  if (c.read_only() || db::mail_Layout(c) != db::MailLayout::Earlier) return db::LayoutConversion::NotNeeded;
  // Only a data file is brought over (its tables of formats and field names are there too).
  if (!database.has_table(u"format") || !database.has_table(u"名称")) return db::LayoutConversion::NotNeeded;
  bool shown = false;
  auto end_panel = [&] {
    if (!shown || !hooks.progress) return;
    hooks.progress(-4, 0);
    hooks.progress(-2, 0);
    shown = false;
  };
  // The first call opens the panel, so a run that never reports shows none. 50 of 200 gives 25; a
  // total of 0 gives 0 instead of dividing by it. The result turns false once STOP is requested.
  const auto progress = [&](std::int64_t done, std::int64_t total) {
    if (!shown) {
      if (hooks.progress) hooks.progress(-3, 100);
      if (hooks.label) hooks.label(std::u16string(kLayoutConversionLabel));
      shown = true;
    }
    const std::int64_t percent = total > 0 ? std::clamp<std::int64_t>(done * 100 / total, 0, 100) : 0;
    if (hooks.progress) hooks.progress(static_cast<std::int32_t>(percent), 0);
    return !(hooks.stop_requested && hooks.stop_requested());
  };
  db::LayoutConversion outcome = db::LayoutConversion::NotNeeded;
  try {
    outcome = db::convert_MailLayout(c, progress);
  } catch (const db::DbError& e) {
    end_panel();
    if (db::is_in_use(e)) throw;
    ui.message(std::u16string(kLayoutFailedMessage) + u"\r" + e.description());
    // A failed run returns the same value as one with nothing to do, so callers cannot tell them
    // apart by it.
    return db::LayoutConversion::NotNeeded;
  }
  end_panel();
  if (outcome == db::LayoutConversion::Stopped) ui.message(std::u16string(kLayoutStoppedMessage));
  return outcome;
}

}  // namespace kel::datafiles
