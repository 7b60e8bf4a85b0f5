#include "ui/dialogs/start_folder.h"

#include <QDir>
#include <QFileInfo>
#include <string_view>

#include "app/store/settings_store.h"

namespace kel::ui {

namespace {

std::string_view key_of(FileKind kind) {
  switch (kind) {
    case FileKind::EditorFile:
      return "EditorFiles";
    case FileKind::Mbox:
      return "Mbox";
    case FileKind::Maildir:
      return "Maildir";
    case FileKind::Attachments:
      return "Attachments";
    case FileKind::Export:
      return "Export";
    case FileKind::Folder:
      break;
  }
  return "Folders";
}

}  // namespace

QString start_Folder(FileKind kind) {
  const QString last = QString::fromStdU16String(read_LastFolder(key_of(kind)));
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  return QDir::homePath();
}

void remember_Folder(FileKind kind, const QString& chosen) {
  if (chosen.isEmpty()) return;
  // A folder picked in a folder dialog is remembered by the folder it lies in, so that the next
  // dialog shows it among its neighbours.
  const QString folder = QFileInfo(QDir::cleanPath(chosen)).absolutePath();
  write_LastFolder(key_of(kind), folder.toStdU16String());  // a store that cannot be written keeps the old place
}

}  // namespace kel::ui
