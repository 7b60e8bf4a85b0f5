// The browser's utility commands: compaction and repair of the open data file, the options
// window, and clearing the search conditions.

#include <QAction>
#include <QApplication>

#include "db/db_error.h"
#include "ui/browser/data_file_session.h"
#include "ui/browser/data_sheet.h"
#include "ui/browser/log_window.h"
#include "ui/browser/long_run_guard.h"
#include "ui/browser/wait_cursor.h"
#include "ui/options/option_window.h"

namespace kel::ui {

void LogWindow::clear_SearchConditions() {
  db::RecordSet* base = session_->base();
  if (base == nullptr) return;
  WaitCursor wait;
  sortText_.clear();
  try {
    base->set_filter(u"");
  } catch (const db::DbError& error) {
    report_DbError(error);
    return;
  }
  rebind_View(false, false);  // the view keeps the sort stored on the base set
  refresh_Count();
}

void LogWindow::compact_Command(int mode) {
  if (long_run_active()) return;  // a run works on the open file
  if (!data_file_open() || settings_.recentFiles.currentRecent < 0) return;
  validate();
  // Where the view stood, to return there when the record is still in the rebuilt file.
  std::optional<db::Bookmark> place;
  if (db::RecordSet* view = bound_view(); view != nullptr && view->has_current()) {
    try {
      place = view->bookmark();
    } catch (const db::DbError&) {
    }
  }
  {
    LongRunGuard run(*this);
    WaitCursor wait;
    bool shown = false;
    session_->files.compact_DataFile(mode, [this, &shown](std::u16string_view, int) {
      if (shown) return;
      // The scratch file is open in the data file's place: the caption names it.
      shown = true;
      emit captionChanged(QString::fromStdU16String(session_->files.caption()));
      QApplication::processEvents();
    });
  }
  emit captionChanged(QString::fromStdU16String(session_->files.caption()));
  update_RecentMenu();
  if (!place) return;
  if (db::RecordSet* view = bound_view()) {
    try {
      view->go_to(db::Bookmark{place->row_id, -1});
    } catch (const db::DbError&) {
      try {
        view->move_first();
      } catch (const db::DbError&) {
      }
    }
    reposition();
    refresh_Count();
  }
}

void LogWindow::menu_option_Click() {
  if (long_run_active()) return;  // a run works on the open file
  {
    OptionSet window(settings_, display_, dialogs_, this);
    window.centre_Over(this->window()->frameGeometry());
    dialogs_.run_window(window);
  }
  treeCurrent_ = 0;
  apply_Display();
}

}  // namespace kel::ui
