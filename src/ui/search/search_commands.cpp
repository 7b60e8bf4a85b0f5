// The search commands of the main window: "検索(&F)" opens the search window, whose buttons hand
// their command back here (1 run_Search, 5 the result list, 7 clearing); "検索条件クリアー(&C)" and
// "一覧表示(&V)" from the menu and the toolbar.

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>

#include "db/db_error.h"
#include "search/result_list.h"
#include "search/run_search.h"
#include "ui/browser/data_file_session.h"
#include "ui/browser/log_window.h"
#include "ui/browser/long_run_guard.h"
#include "ui/browser/wait_cursor.h"
#include "ui/editor/editor_window.h"
#include "ui/search/kensaku_frm.h"
#include "ui/shell/task_bar.h"

namespace kel::ui {
namespace {

const char16_t* const kSortFields[6] = {u"ID", u"差出人", u"日時", u"件名", u"宛先", u"ＣＣ"};

// The list as a text for this platform: LF line ends.
QString platform_text(const std::u16string& text) {
  QString out = QString::fromStdU16String(text);
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return out;
}

}  // namespace

KensakuFrm* LogWindow::search_window() const { return kensakuFrm_.data(); }
QWidget* LogWindow::result_window() const { return resultWindow_.data(); }

void LogWindow::menu_kenskau_Click() {
  if (!kensakuFrm_) {
    kensakuFrm_ = new KensakuFrm(window(), [this](int code) { run_PendingSearchCommand(code); });
    keep_OffTaskBar(kensakuFrm_);
    for (QWidget* button :
         {static_cast<QWidget*>(kensakuFrm_->SSCommand1()), static_cast<QWidget*>(kensakuFrm_->SSCommand5()),
          static_cast<QWidget*>(kensakuFrm_->SSCommand7())})
      block_DuringLongRun(button);
  }
  kensakuFrm_->apply_Colours(display_);  // colours changed in the options meanwhile show now
  kensakuFrm_->show();
  kensakuFrm_->place_Centred(window());
  kensakuFrm_->raise();
  kensakuFrm_->activateWindow();
}

void LogWindow::run_PendingSearchCommand(int code) {
  // Messages and questions of a command given in the search window belong to that window, and
  // afterwards the focus goes back to it (unless the list window opened): a window manager gives
  // it to the main window instead, whose record view would take the next keys into the mail on
  // show.
  QWidget* const owner = dialogs_.owner();
  QMetaObject::Connection closed;
  if (kensakuFrm_) {
    dialogs_.set_owner(kensakuFrm_);
    // Closed while the run lets events through: later messages go to the main window again.
    closed = connect(kensakuFrm_, &QObject::destroyed, this, [this, owner] { dialogs_.set_owner(owner); });
  }
  bool listed = false;
  switch (code) {
    case 1:
      run_Search();
      break;
    case 5:
      listed = show_ResultList();
      break;
    case 7:
      clear_Search();
      break;
    default:
      break;
  }
  disconnect(closed);
  dialogs_.set_owner(owner);
  if (kensakuFrm_ && kensakuFrm_->isVisible() && !listed) kensakuFrm_->activateWindow();
}

void LogWindow::run_Search() {
  if (long_run_active() || !session_->is_open() || !kensakuFrm_) return;
  validate();  // a pending body edit is stored before the view is rebuilt
  datafiles::DataFiles& files = session_->files;
  search::SearchRequest request;
  request.boxes = kensakuFrm_->boxes();
  request.mode = kensakuFrm_->mode();
  request.case_sensitive = kensakuFrm_->case_sensitive();
  request.sort = u"[" + std::u16string(kSortFields[sortKey_]) + u"] " + (sortDescending_ == 0 ? u"Asc" : u"Desc");
  search::SearchOutcome outcome;
  {
    LongRunGuard run(*this);
    WaitCursor wait;
    outcome = search::run_Search(dialogs_, *progressBar_, files.dataDb(), files.baseSet(), request, sortText_, [this] {
      rebind_View(false, false);
      return bound_view() != nullptr;
    });
  }
  if (outcome.ran) refresh_Count();
}

void LogWindow::clear_Search() {
  if (long_run_active() || !session_->is_open()) return;
  clear_SearchConditions();
}

void LogWindow::list_Command() { show_ResultList(); }

bool LogWindow::show_ResultList() {
  if (long_run_active() || !session_->is_open()) return false;
  validate();
  std::optional<std::u16string> text;
  {
    LongRunGuard run(*this);
    text = search::run_ResultList(dialogs_, *progressBar_, session_->files.baseSet(), display_);
  }
  if (!text) return false;
  // The list reaches the clipboard and the text editor window, which takes it from there.
  resultWindow_ = show_Text(display_, window(), platform_text(*text));
  return true;
}

}  // namespace kel::ui
