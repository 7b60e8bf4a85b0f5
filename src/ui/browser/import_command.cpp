// "ＬＯＧ作成(&L)": the import run with the progress panel, then the view rebuilt with the current
// sort and, in ascending order, moved to its newest mail. The two items beside it import the
// messages of an mbox file or a maildir folder the same way (the source is only read).

#include <filesystem>
#include <memory>

#include "db/db_error.h"
#include "import/import_driver.h"
#include "import/mail_source.h"
#include "import/source_import.h"
#include "jcode/utf8.h"
#include "search/index_search.h"
#include "ui/browser/data_file_session.h"
#include "ui/browser/log_window.h"
#include "ui/browser/long_run_guard.h"
#include "ui/browser/panel_progress_view.h"
#include "ui/browser/wait_cursor.h"
#include "ui/dialogs/start_folder.h"

namespace kel::ui {

void LogWindow::dsp_ProgressBar(std::int32_t sw, std::int32_t leng) { progressBar_->dsp_ProgressBar(sw, leng); }

bool LogWindow::stop_flag() const { return stopFlag.load() != 0; }

void LogWindow::import_Command() {
  if (long_run_active()) return;
  const bool open = session_->is_open();
  if (open) validate();  // a pending edit is stored before the view is rebuilt
  std::optional<ImportCounts> counts;
  {
    LongRunGuard run(*this);
    WaitCursor wait;
    datafiles::DataFiles& files = session_->files;
    ImportOptions options;
    options.keep_originals = settings_.keepOriginals != 0;
    counts = run_ImportCommand(*progressBar_, dialogs_, open ? &files.dataDb() : nullptr,
                               open ? &files.formatSet() : nullptr, open ? &files.nameSet() : nullptr,
                               settings_.TensouHld, options);
    // The word index of the search takes in the new mails now, so the next search is current.
    if (counts && counts->stored > 0) search::keep_IndexCurrent(*progressBar_, files.dataDb());
  }
  if (!counts || counts->stored == 0) return;  // nothing stored: the view stays as it is
  show_Imported();
}

void LogWindow::import_SourceCommand(bool maildir) {
  if (long_run_active()) return;
  const bool open = session_->is_open();
  if (!open) {
    dialogs_.message(std::u16string(kNoDataFileMessage));
    return;
  }
  validate();
  const FileKind kind = maildir ? FileKind::Maildir : FileKind::Mbox;
  const std::optional<QString> chosen =
      maildir ? dialogs_.choose_folder(QStringLiteral("maildir フォルダ"), start_Folder(kind))
              : dialogs_.open_file(QStringLiteral("mbox ファイル"), start_Folder(kind), QStringLiteral("mbox (*)"));
  if (!chosen) return;
  remember_Folder(kind, *chosen);
  std::unique_ptr<MailSource> source;
  try {
    const std::filesystem::path path = chosen->toStdString();
    if (maildir) {
      source = std::make_unique<MaildirReader>(path);
    } else {
      source = std::make_unique<MboxReader>(path);
    }
  } catch (const MailSourceError& e) {
    // The reader says in Japanese which file or folder it refused and why.
    dialogs_.message(utf8::to_utf16(e.what()), MessageIcon::Exclamation);
    return;
  } catch (const std::exception& e) {
    std::u16string text(u"mbox / maildir を読み込むことができません。\r\n");
    text += chosen->toStdU16String();
    text += u"\r\n(" + utf8::to_utf16(e.what()) + u")";
    dialogs_.message(text, MessageIcon::Exclamation);
    return;
  }
  ImportCounts counts;
  {
    LongRunGuard run(*this);
    WaitCursor wait;
    datafiles::DataFiles& files = session_->files;
    ImportOptions options;
    options.keep_originals = settings_.keepOriginals != 0;
    counts =
        import_Source(*progressBar_, dialogs_, files.dataDb(), files.formatSet(), files.nameSet(), *source, options);
    if (counts.stored > 0) search::keep_IndexCurrent(*progressBar_, files.dataDb());
  }
  if (counts.stored > 0) show_Imported();
}

void LogWindow::show_Imported() {
  WaitCursor wait;
  datafiles::DataFiles& files = session_->files;
  try {
    files.baseSet() = files.dataDb().open_record_set(u"ログ");
    files.baseSet().set_sort(sortText_);
  } catch (const db::DbError& error) {
    dialogs_.message(error.description(), MessageIcon::Exclamation);
    return;
  }
  rebind_View(false, false);
  if (db::RecordSet* view = bound_view()) {
    try {
      if (view->record_count() > 0 && sortDescending_ == 0) {
        view->move_last();
        reposition();
      }
    } catch (const db::DbError&) {
    }
  }
  refresh_Count();
}

}  // namespace kel::ui
