// LongRunGuard and the browser's side of it: what a long run disables and enables again.

#include "ui/browser/long_run_guard.h"

#include <QAction>
#include <QFrame>
#include <QWidget>

#include "ui/browser/body_view.h"
#include "ui/browser/data_sheet.h"
#include "ui/browser/data_tree.h"
#include "ui/browser/log_window.h"
#include "ui/browser/open_data_panel.h"

namespace kel::ui {

// Disables the browser's commands and widgets while a guard lives and restores them afterwards.
// The guard's constructor and destructor move a nesting count in LogWindow; the step from 0 to 1
// blocks, and the step back to 0 restores. In between, two lists hold what block_ForRun really
// switched off, and only that is enabled again.
LongRunGuard::LongRunGuard(LogWindow& log) : log_(log) { log_.begin_LongRun(); }

LongRunGuard::~LongRunGuard() { log_.end_LongRun(); }

void LogWindow::block_ForRun(QAction* item) {
  // An item already disabled is not recorded, so it stays disabled after the run; an item met
  // twice is recorded once for the same reason.
  if (item == nullptr || !item->isEnabled()) return;
  item->setEnabled(false);
  runDisabledActions_.emplace_back(item);
}

void LogWindow::block_ForRun(QWidget* widget) {
  // A widget inside a disabled parent reads as disabled too, so it is skipped here and comes back
  // with its parent.
  if (widget == nullptr || !widget->isEnabled()) return;
  widget->setEnabled(false);
  runDisabledWidgets_.emplace_back(widget);
}

void LogWindow::begin_LongRun() {
  // With two nested guards the count goes 0, 1, 2, 1, 0: the second begin returns here, and the
  // first end restores nothing.
  if (longRuns_++ > 0) return;
  for (const char* name : kLongRunBlockedCommands) block_ForRun(action(QString::fromLatin1(name)));
  for (QAction* entry : recentActions_) block_ForRun(entry);
  for (const auto& [key, button] : toolbarButtons_) {
    const char* command = toolbar_Command(key);
    QAction* item = command != nullptr ? action(QString::fromLatin1(command)) : nullptr;
    // This loop must follow the command loop above, because a button is blocked only once its
    // command reads as disabled.
    if (item != nullptr && !item->isEnabled()) block_ForRun(button);
  }
  for (const QPointer<QAction>& item : longRunActions_) block_ForRun(item.data());
  for (QWidget* widget : {static_cast<QWidget*>(tree_), static_cast<QWidget*>(openPanel_),
                          static_cast<QWidget*>(headerPanel_), static_cast<QWidget*>(dataSheet_)}) {
    block_ForRun(widget);
  }
  for (const QPointer<QWidget>& widget : longRunWidgets_) block_ForRun(widget.data());
  // The body stays readable (and scrollable) but takes no typing.
  runBodyWasReadOnly_ = bodyView_->isReadOnly();
  bodyView_->setReadOnly(true);
}

void LogWindow::end_LongRun() {
  if (longRuns_ == 0 || --longRuns_ > 0) return;
  for (const QPointer<QAction>& item : runDisabledActions_) {
    // The QPointer is null if the action was destroyed while the run let events through.
    if (item) item->setEnabled(true);
  }
  for (const QPointer<QWidget>& widget : runDisabledWidgets_) {
    if (widget) widget->setEnabled(true);
  }
  runDisabledActions_.clear();
  runDisabledWidgets_.clear();
  bodyView_->setReadOnly(runBodyWasReadOnly_);
  // Emitted last, so that directly connected slots find the count at 0 and the controls restored.
  emit longRunEnded();
}

void LogWindow::block_DuringLongRun(QAction* item) {
  if (item == nullptr) return;
  longRunActions_.emplace_back(item);
  // begin_LongRun has already walked the list by now, so an item registered during a run is
  // blocked here.
  if (long_run_active()) block_ForRun(item);
}

void LogWindow::block_DuringLongRun(QWidget* widget) {
  if (widget == nullptr) return;
  longRunWidgets_.emplace_back(widget);
  if (long_run_active()) block_ForRun(widget);
}

}  // namespace kel::ui
