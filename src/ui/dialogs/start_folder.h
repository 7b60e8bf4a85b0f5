#pragma once
// Where the file and folder dialogs start: in the folder where a file of the same kind was last
// chosen (kept in the settings store, so it lasts across runs), else in the user's home folder;
// never in the program's working folder.

#include <QString>

namespace kel::ui {

enum class FileKind { EditorFile, Mbox, Maildir, Folder, Attachments, Export };

// The remembered folder of `kind` while it still exists, else the home folder.
QString start_Folder(FileKind kind);
// Remembers the folder that holds `chosen` (a file, or a folder picked in a folder dialog).
void remember_Folder(FileKind kind, const QString& chosen);

}  // namespace kel::ui
