// The browser's record commands: new, delete, delete selected, delete all, copy and paste, the
// date change, and the data sheet's move and copy. The work itself is the core's (records/,
// import/record_transfer); here the view is saved before, rebuilt after, and the pointer shows
// the busy state.

#include <QAction>
#include <QApplication>

#include "core/progress.h"
#include "db/db_error.h"
#include "import/record_transfer.h"
#include "records/date_change.h"
#include "records/record_editing.h"
#include "ui/browser/data_file_session.h"
#include "ui/browser/data_sheet.h"
#include "ui/browser/log_window.h"
#include "ui/browser/long_run_guard.h"
#include "ui/browser/wait_cursor.h"
#include "ui/shell/select_file.h"

namespace kel::ui {

std::vector<db::Bookmark> LogWindow::selected_Bookmarks() {
  std::vector<db::Bookmark> rows;
  db::RecordSet* view = bound_view();
  if (view == nullptr) return rows;
  for (int row : dataSheet_->selected_rows()) {
    try {
      view->set_absolute_position(row);
      rows.push_back(view->bookmark());
    } catch (const db::DbError&) {
    }
  }
  return rows;
}

void LogWindow::report_DbError(const db::DbError& error) {
  dialogs_.message(error.description(), MessageIcon::Exclamation);
}

void LogWindow::rebuild_ViewWithSort() {
  db::RecordSet* base = session_->base();
  if (base == nullptr) return;
  if (!sortText_.empty()) {
    try {
      base->set_sort(sortText_);
    } catch (const db::DbError&) {
    }
  }
  rebind_View(true, false);
}

void LogWindow::menu_new_rec_Click() {
  if (long_run_active()) return;  // a run works on the open file
  db::RecordSet* view = bound_view();
  if (view == nullptr) return;
  validate();
  try {
    records::new_Record(*view);
  } catch (const db::DbError& error) {
    report_DbError(error);
  }
  dataSheet_->log_model()->reload();
  reposition();
}

void LogWindow::menu_del_rec_Click() {
  if (long_run_active()) return;  // a run works on the open file
  db::RecordSet* view = bound_view();
  if (view == nullptr) return;
  validate();
  try {
    if (!records::delete_CurrentRecord(dialogs_, *view)) return;
  } catch (const db::DbError& error) {
    report_DbError(error);
  }
  dataSheet_->log_model()->reload();
  reposition();
}

void LogWindow::menu_pop_del_Click() {
  if (long_run_active()) return;  // a run works on the open file
  db::RecordSet* view = bound_view();
  if (view == nullptr) return;
  validate();
  const std::vector<db::Bookmark> rows = selected_Bookmarks();
  {
    LongRunGuard run(*this);
    try {
      const auto deleted = records::delete_SelectedRecords(dialogs_, session_->files.dataDb(), *view, rows);
      if (!deleted) return;
    } catch (const db::DbError& error) {
      report_DbError(error);
    }
    WaitCursor wait;
    rebuild_ViewWithSort();
  }
}

void LogWindow::menu_del_all_Click() {
  if (long_run_active()) return;  // a run works on the open file
  db::RecordSet* base = session_->base();
  if (base == nullptr) return;
  validate();
  bool cleared = false;
  {
    std::optional<records::DeleteAllPlan> plan;
    try {
      plan = records::plan_DeleteAll(dialogs_, *base);
    } catch (const db::DbError& error) {
      report_DbError(error);
      return;
    }
    if (!plan) return;
    bool stopped = false;
    {
      LongRunGuard run(*this);
      WaitCursor wait;
      try {
        stopped = records::run_DeleteAll(session_->files.dataDb(), *plan, progressBar_.get()) < plan->count;
      } catch (const db::DbError& error) {
        dsp_ProgressBar(ProgressBar::kEnd, 0);
        report_DbError(error);
      }
      rebind_View(true, false);
    }
    // A stopped run (STOP, or the frame closing) shows what is left under the search in force.
    if (stopped) return;
    cleared = dialogs_.question(std::u16string(records::kDeletedClearQuestion), Answer::Yes) == Answer::Yes;
  }
  if (cleared) clear_SearchConditions();
}

void LogWindow::menu_copy_Click() {
  if (long_run_active()) return;  // a run works on the open file
  db::RecordSet* view = bound_view();
  if (view == nullptr) return;
  validate();
  try {
    records::copy_Record(*view, copyBuffer_);  // no current record: the buffer keeps the last copy
  } catch (const db::DbError& error) {
    report_DbError(error);
  }
  if (!copyBuffer_.copied) return;  // nothing to paste yet
  if (QAction* paste = action(QStringLiteral("menu_past"))) paste->setEnabled(true);
  if (QAction* button = toolbar_button(QStringLiteral("past"))) {
    button->setVisible(true);
    button->setEnabled(true);
  }
}

void LogWindow::menu_past_Click() {
  if (long_run_active()) return;  // a run works on the open file
  db::RecordSet* view = bound_view();
  if (view == nullptr || !copyBuffer_.copied) return;
  validate();
  try {
    records::paste_Record(*view, copyBuffer_);
  } catch (const db::DbError& error) {
    report_DbError(error);
  }
  dataSheet_->log_model()->reload();
  reposition();
}

void LogWindow::menu_date_Click() {
  if (long_run_active()) return;  // a run works on the open file
  db::RecordSet* base = session_->base();
  if (base == nullptr) return;
  validate();
  const std::optional<records::DateAnswer> answer = records::ask_DateChange(dialogs_, viewCount_);
  if (!answer) return;
  records::DateChangeResult result;
  {
    LongRunGuard run(*this);
    WaitCursor wait;
    try {
      result = records::run_DateChange(session_->files.dataDb(), *base, *answer, progressBar_.get());
    } catch (const db::DbError& error) {
      report_DbError(error);
    }
    rebind_View(false, false);
    if (db::RecordSet* view = bound_view()) {
      try {
        view->move_last();
      } catch (const db::DbError&) {
      }
      reposition();
    }
  }
  if (result.unchanged > 0) dialogs_.message(records::dates_unchanged_message(result.unchanged));
}

void LogWindow::menu_pop_mov_Click() {
  if (long_run_active()) return;  // a run works on the open file
  db::RecordSet* view = bound_view();
  if (view == nullptr) return;
  validate();
  const std::vector<db::Bookmark> rows = selected_Bookmarks();
  const std::u16string target = choose_DataFile();
  if (target.empty()) return;
  std::optional<TransferCounts> counts;
  {
    LongRunGuard run(*this);
    WaitCursor wait;
    try {
      counts = move_Records(dialogs_, session_->files.dataDb(), *view, rows, target, progressBar_.get());
    } catch (const db::DbError& error) {
      report_DbError(error);
    }
    if (!counts) {
      if (bound_view() != nullptr) reposition();
      return;
    }
    rebuild_ViewWithSort();
  }
  if (!counts->failure.empty()) dialogs_.message(counts->failure, MessageIcon::Critical);
  dialogs_.message(transfer_counts_message(*counts));
  // Hidden and shown again, so that the sheet redraws.
  if (dataSheet_->isVisible()) {
    dataSheet_->hide();
    dataSheet_->show();
  }
}

void LogWindow::menu_pop_cpy_Click() {
  if (long_run_active()) return;  // a run works on the open file
  db::RecordSet* view = bound_view();
  if (view == nullptr) return;
  validate();
  const std::vector<db::Bookmark> rows = selected_Bookmarks();
  WaitCursor wait;
  try {
    records::copy_Rows(session_->files.dataDb(), *view, rows);
  } catch (const db::DbError& error) {
    report_DbError(error);
  }
  dataSheet_->log_model()->reload();
  reposition();
}

std::u16string LogWindow::choose_DataFile() {
  SelectFile chooser(settings_.DataHld, this);
  chooser.centre_OnScreen();
  dialogs_.run_window(chooser);
  return chooser.chosenDataFile();
}

}  // namespace kel::ui
