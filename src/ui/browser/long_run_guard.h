#pragma once
// LongRunGuard: the one way a long run over the open data file keeps the rest of the program's
// hands off that file.
//
// A long run (the import, the search marking, the result list, the bulk re-wrap, the date change,
// moving records, compaction, delete-all ...) is a loop on the window thread that holds record
// sets, batches and transactions on the open data file and lets window events run at every
// dsp_ProgressBar call. While it works, nothing may open, close, replace or change a data file
// behind its back. A run therefore holds a LongRunGuard for its whole length:
//
//     void LogWindow::some_LongCommand() {
//       ...checks and questions before the run...
//       LongRunGuard run(*this);  // disabled from here ...
//       ...the loop with dsp_ProgressBar(-3 ...), (...), (-2 ...)...
//     }                           // ... enabled again here, however the scope is left
//
// While at least one guard lives (guards nest; the outermost one restores):
// - the menu and toolbar commands that open, close, replace or change a data file are disabled:
//   every name in kLongRunBlockedCommands, plus the actions a window registered with
//   LogWindow::block_DuringLongRun(QAction*); a toolbar button goes with its command;
// - the data-file tree, the open-data panel, the hidden recent-file entries, the record view's
//   header (key buttons, field boxes, navigation, position box) and the data sheet are disabled,
//   the body view is read-only, and so is every widget registered with
//   LogWindow::block_DuringLongRun(QWidget*) (for example another window's own buttons);
// - the entry points that open or change a data file refuse to run even when called directly
//   (dbopen, the recent list, new / delete data file, the import command);
// - STOP stays live, and so do the view commands (tree and sheet toggles, fonts, full screen);
// - closing the frame ("終了(&X)", the close box, SIGTERM/SIGHUP, the session's end) sets
//   stopFlag and the frame closes, with its whole shut-down, as soon as the last guard ends.
// Only what the guard itself disabled is enabled again: a command that was disabled before the
// run stays disabled.

class QAction;
class QWidget;

namespace kel::ui {

class LogWindow;

// Control names of the menu commands and popup items that a long run disables (a name that no
// action carries yet is skipped).
inline constexpr const char* kLongRunBlockedCommands[] = {
    "menu_new",        "menu_open",     "menu_f_line",      "menu_copy",       "menu_past",
    "menu_date",       "menu_mojisu",   "menu_mojisu_cut",  "menu_mojisu_all", "menu_mojisu_all_cut",
    "menu_log",        "menu_log_mbox", "menu_log_maildir", "menu_new_rec",    "menu_del_all",
    "menu_del_rec",    "menu_kenskau",  "menu_dsp",         "menu_serch_cls",  "menu_sort_ase",
    "menu_sort_des",   "menu_datCOMP",  "menu_datRECOV",    "menu_option",     "popup_move",
    "popup_copy",      "popup_del",     "menu_pop2_del",    "menu_pop3_new",   "menu_export_mbox",
    "menu_export_eml", "menu_att_save", "menu_original"};

class LongRunGuard {
 public:
  explicit LongRunGuard(LogWindow& log);
  ~LongRunGuard();
  LongRunGuard(const LongRunGuard&) = delete;
  LongRunGuard& operator=(const LongRunGuard&) = delete;

 private:
  LogWindow& log_;
};

}  // namespace kel::ui
