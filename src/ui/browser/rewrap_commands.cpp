// The browser's re-wrap commands: the current record's body (stored like any body edit) and every
// body of the current view (stored in batches, with the progress panel).

#include <QTextCursor>

#include "db/db_error.h"
#include "core/progress.h"
#include "rewrap/rewrap_all.h"
#include "rewrap/rewrap_command.h"
#include "ui/browser/body_view.h"
#include "ui/browser/data_file_session.h"
#include "ui/browser/log_window.h"
#include "ui/browser/long_run_guard.h"
#include "ui/browser/wait_cursor.h"
#include "ui/editor/editor_window.h"

namespace kel::ui {

namespace {

// The width of the all-data commands, remembered for the run (the single-record commands share
// the editor's).
std::int16_t g_bulkWidth = 0;

}  // namespace

void LogWindow::rewrap_Body(std::int16_t csw) {
  if (long_run_active()) return;
  body_FocusLost();  // a pending edit of the body is stored first
  std::u16string text = bodyView_->body();
  if (!mojisu_henkou(dialogs_, text, Editor::rewrap_width(), display_.numbers[kRewrapWidth], csw)) return;
  // The new text goes in as an edit of the body view, so that it is stored like one.
  QString shown = QString::fromStdU16String(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QTextCursor cursor(bodyView_->document());
  cursor.select(QTextCursor::Document);
  cursor.insertText(shown);
  bodyEditState_ = 1;
}

void LogWindow::rewrap_AllData(std::int16_t csw) {
  if (long_run_active()) return;
  if (session_->is_open()) validate();
  const std::optional<std::int16_t> width = ask_RewrapWidth(dialogs_, g_bulkWidth, display_.numbers[kRewrapWidth]);
  db::RecordSet* base = session_->base();
  if (!width || base == nullptr) return;
  datafiles::DataFiles& files = session_->files;
  db::RecordSet working;
  std::int64_t count = 0;
  try {
    base->requery();
    working = base->open_record_set();
    if (working.eof() && working.bof()) return;  // the filter matches no record
    working.move_last();
    count = working.record_count();
  } catch (const db::DbError& error) {
    dialogs_.message(error.description(), MessageIcon::Exclamation);
    return;
  }
  if (count <= 0) return;
  if (dialogs_.question(rewrapAll_Question(count, *width)) != Answer::Yes) return;

  {
    LongRunGuard run(*this);
    WaitCursor wait;
    stopFlag = 0;
    dsp_ProgressBar(ProgressBar::kStart, static_cast<std::int32_t>(count));
    try {
      rewrap_Bodies(files.dataDb(), working, *width, csw, [this, count](std::int64_t done) {
        dsp_ProgressBar(done >= count ? -1 : static_cast<std::int32_t>(done), 0);
        return stopFlag.load() == 0;
      });
    } catch (const db::DbError& error) {
      dialogs_.message(error.description(), MessageIcon::Exclamation);
    }
    working.close();
    dsp_ProgressBar(ProgressBar::kEnd, 0);
  }
  // The view shows the new bodies from its first record on.
  rebind_View(false, false);
  if (db::RecordSet* view = bound_view()) {
    try {
      if (view->record_count() > 0) {
        view->move_first();
        reposition();
      }
    } catch (const db::DbError&) {
    }
  }
  refresh_Count();
}

}  // namespace kel::ui
