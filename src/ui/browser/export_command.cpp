// "メールの書き出し": the mails of the view (all records, or the hits of the search in force, in the
// view's order) written out as mail: one mbox file, or one "<ID>.eml" file per record in a folder.
// A record with a kept original goes out as that original, byte for byte; the others as a mail
// built from their fields. The run shows the progress panel; STOP ends it after the current mail
// (the mails written so far stay). The mbox file is written beside its place first and takes the
// name only when the run ends, so a failed run never leaves a cut file under the chosen name.

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "db/db_error.h"
#include "export/mail_export.h"
#include "import/import_driver.h"
#include "jcode/utf8.h"
#include "ui/browser/data_file_session.h"
#include "ui/browser/log_window.h"
#include "ui/browser/long_run_guard.h"
#include "ui/browser/wait_cursor.h"
#include "ui/dialogs/start_folder.h"

namespace kel::ui {

namespace {

std::u16string decimal(std::int64_t n) { return utf8::to_utf16(std::to_string(n)); }

std::u16string summary(const mail_export::ExportResult& r, const QString& where) {
  std::u16string text =
      r.status == mail_export::ExportStatus::Stopped ? u"書き出しを中止しました。" : u"メールを書き出しました。";
  text += u"\r" + where.toStdU16String() + u"\r\r";
  text += u"書き出し : " + decimal(r.records) + u"　元のメール : " + decimal(r.originals) + u"　項目から作成 : " +
          decimal(r.built);
  if (r.damaged > 0) text += u"\r読めなかった元のメール : " + decimal(r.damaged) + u"（項目から作成）";
  if (r.skipped > 0) text += u"\r既にあったため書き出さなかったファイル : " + decimal(r.skipped);
  return text;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

void LogWindow::export_Command(bool eml) {
  if (long_run_active()) return;
  db::RecordSet* base = base_set();
  if (!session_->is_open() || base == nullptr) {
    dialogs_.message(std::u16string(kNoDataFileMessage));
    return;
  }
  validate();  // a pending edit goes out with its record

  // Where to.
  QString target;
  if (eml) {
    const std::optional<QString> chosen =
        dialogs_.choose_folder(QStringLiteral("メールの書き出し（eml フォルダ）"), start_Folder(FileKind::Export));
    if (!chosen || chosen->isEmpty()) return;
    target = QDir::cleanPath(*chosen);
  } else {
    const std::optional<SaveChoice> chosen = dialogs_.save_file(
        QStringLiteral("メールの書き出し（mbox ファイル）"), start_Folder(FileKind::Export),
        {QStringLiteral("mbox (*.mbox)"), QStringLiteral("すべてのファイル (*)")}, QStringLiteral("mbox"));
    if (!chosen || chosen->path.isEmpty()) return;
    target = QDir::cleanPath(chosen->path);
    const std::filesystem::path path = target.toStdString();
    if (same_file(path, session_->files.bound_path()) || same_file(path, session_->files.template_path()) ||
        QFileInfo(target).isDir()) {
      dialogs_.message(u"このファイルには書き出せません。\r" + target.toStdU16String(), MessageIcon::Exclamation);
      return;
    }
  }
  remember_Folder(FileKind::Export, target);

  // The view's records in its order (the filter and sort of the base set).
  std::vector<std::int64_t> ids;
  try {
    WaitCursor wait;
    db::RecordSet view = base->open_record_set();
    for (view.move_first(); !view.eof(); view.move_next()) ids.push_back(view.bookmark().row_id);
  } catch (const db::DbError& error) {
    report_DbError(error);
    return;
  }
  if (ids.empty()) {
    dialogs_.message(std::u16string(u"書き出すデータがありません。"));
    return;
  }

  mail_export::ExportResult result;
  {
    LongRunGuard run(*this);
    WaitCursor wait;
    db::Database& database = session_->files.dataDb();
    if (eml) {
      result = mail_export::export_Eml(database, target.toStdString(), dialogs_, ids, progressBar_.get());
    } else {
      const std::filesystem::path path = target.toStdString();
      // A file of its own beside the target (never one of the person's files of a similar name).
      std::string pattern = path.string() + ".kelkel-XXXXXX";
      const int fd = ::mkstemp(pattern.data());
      std::FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
      if (out == nullptr) {
        const int error = errno;
        if (fd >= 0) {
          ::close(fd);
          ::unlink(pattern.c_str());
        }
        dialogs_.message(
            u"書き出し先に書き込めません。\r" + target.toStdU16String() + u"\r" + utf8::to_utf16(std::strerror(error)),
            MessageIcon::Exclamation);
        return;
      }
      ::fchmod(fd, 0644);
      const std::filesystem::path part = pattern;
      result = mail_export::export_Mbox(
          database,
          [out](std::string_view bytes) { return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size(); },
          ids, progressBar_.get());
      const bool closed = std::fflush(out) == 0 && ::fsync(fileno(out)) == 0;
      const bool written = std::fclose(out) == 0 && closed;
      std::error_code ec;
      if (written &&
          (result.status == mail_export::ExportStatus::Ok || result.status == mail_export::ExportStatus::Stopped)) {
        std::filesystem::rename(part, path, ec);
      }
      if (!written || ec ||
          (result.status != mail_export::ExportStatus::Ok && result.status != mail_export::ExportStatus::Stopped)) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        if (result.status == mail_export::ExportStatus::Ok || result.status == mail_export::ExportStatus::Stopped) {
          result.status = mail_export::ExportStatus::WriteFailed;
          result.error = u"書き出し先に書き込めません。";
        }
      }
    }
  }
  if (result.status == mail_export::ExportStatus::ReadFailed ||
      result.status == mail_export::ExportStatus::WriteFailed) {
    dialogs_.message(result.error + u"\r" + target.toStdU16String(), MessageIcon::Exclamation);
    return;
  }
  dialogs_.message(summary(result, target));
}

}  // namespace kel::ui
