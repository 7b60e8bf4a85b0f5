// The kept original of the current record in the record view: its attachments in the attachment
// panel (listed, opened from a private copy with the desktop's program, saved into a folder) and
// the whole original shown in the editor window.

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QTreeWidget>

#include "db/db_error.h"
#include "import/import_driver.h"
#include "jcode/utf8.h"
#include "mime/attachments.h"
#include "originals/attachment_save.h"
#include "originals/kept_original.h"
#include "originals/original_text.h"
#include "originals/private_copy.h"
#include "shell/open_address.h"
#include "ui/browser/attachment_panel.h"
#include "ui/browser/body_view.h"
#include "ui/browser/data_file_session.h"
#include "ui/browser/data_sheet.h"
#include "ui/browser/log_window.h"
#include "ui/browser/twips.h"
#include "ui/browser/wait_cursor.h"
#include "ui/dialogs/start_folder.h"
#include "ui/editor/editor_window.h"
#include "ui/shell/desktop_opener.h"

namespace kel::ui {

namespace {

// The attachments of a record's original, with or without their bytes; a message for the person
// when the record has none kept or it cannot be read.
struct RecordAttachments {
  // Empty when problem is set, but also when a readable original simply has no attachments; only
  // problem tells the two cases apart.
  std::vector<mime::Attachment> list;
  std::u16string problem;
};

// Loads and parses the original anew on every call. Listing passes with_data false; opening and
// saving pass true, as they need the bytes. An index picked from the first kind of list is used on
// the second, so both must keep the same order.
RecordAttachments read_Attachments(db::Database& database, std::int64_t id, bool with_data) {
  RecordAttachments out;
  const originals::OriginalResult original = originals::load_Original(database, id);
  if (original.status != originals::OriginalStatus::Ok) {
    out.problem = originals::original_Status_Message(original.status);
    return out;
  }
  out.list = mime::list_Attachments(original.bytes, with_data);
  return out;
}

}  // namespace

// Has to run before the other attachment methods, which use attachmentPanel_ without a null check.
// The panel stays hidden until place_AttachmentPanel finds attachments to show.
void LogWindow::create_AttachmentPanel() {
  attachmentPanel_ = new AttachmentPanel(this);
  attachmentPanel_->hide();
  connect(attachmentPanel_, &AttachmentPanel::openRequested, this, &LogWindow::open_Attachment);
  connect(attachmentPanel_, &AttachmentPanel::saveRequested, this, &LogWindow::save_Attachment);
  connect(attachmentPanel_, &AttachmentPanel::saveAllRequested, this, &LogWindow::save_AllAttachments);
  // A run may have another file open in the data file's place (compaction): hands off meanwhile.
  block_DuringLongRun(attachmentPanel_);
}

// Returns 0 for no usable record: no bound view, no current row, a null ID or a database error.
// Callers test for 0 only, so an error here ends quietly as "no record".
std::int64_t LogWindow::current_RecordId() const {
  db::RecordSet* view = bound_view();
  if (view == nullptr) return 0;
  try {
    if (!view->has_current()) return 0;
    const db::Value id = view->value(u"ID");
    return id.is_null() ? 0 : id.integer();
  } catch (const db::DbError&) {
    return 0;
  }
}

void LogWindow::show_Attachments() {
  const std::int64_t id = session_->is_open() ? current_RecordId() : 0;
  if (id == 0) {
    // Lays out again only if the panel held something, which gives the body view its full height
    // back; otherwise there is nothing to undo.
    if (attachmentPanel_->record_id() != 0 || attachmentPanel_->has_attachments()) {
      attachmentPanel_->clear();
      place_AttachmentPanel();
    }
    return;
  }
  if (id == attachmentPanel_->record_id()) return;  // the same record: its original has not changed
  // A record without an original, or with one that cannot be read, simply shows no panel; the
  // command that shows the original says why.
  attachmentPanel_->set_Attachments(id, read_Attachments(session_->files.dataDb(), id, false).list);
  place_AttachmentPanel();
}

// Divides the body's area between the body view and the panel below it, and gives the body view
// all of it when there are no attachments or the body view is hidden. The work is done on a copy
// of bodyRect_, so the full area is still known at the next call.
void LogWindow::place_AttachmentPanel() {
  const bool shown = attachmentPanel_->has_attachments() && !bodyView_->isHidden();
  TwipsRect body = bodyRect_;
  if (shown) {
    // The panel never takes more than half. If kHeightTwips were 1500, a body of 4000 would keep
    // 2500, while a body of 2000 would be split into 1000 and 1000.
    const double height = std::min(AttachmentPanel::kHeightTwips, body.height / 2);
    body.height -= height;
    const TwipsRect panel{body.left, body.top + body.height, body.width, height};
    attachmentPanel_->setGeometry(twips_to_px(this, panel.left), twips_to_px(this, panel.top),
                                  std::max(0, twips_to_px(this, panel.width)),
                                  std::max(0, twips_to_px(this, panel.height)));
    attachmentPanel_->raise();
  }
  bodyView_->setGeometry(twips_to_px(this, body.left), twips_to_px(this, body.top),
                         std::max(0, twips_to_px(this, body.width)), std::max(0, twips_to_px(this, body.height)));
  attachmentPanel_->setVisible(shown);
}

// The path is empty until an attachment has been opened, because open_Attachment creates
// privateCopies_ at its first use.
std::filesystem::path LogWindow::private_CopyFolder() const {
  return privateCopies_ ? privateCopies_->folder() : std::filesystem::path();
}

// Works on the record the panel shows, not on the view's current one: reads the original again
// with its bytes, writes the chosen attachment to a private copy and passes that copy's path to
// the desktop. The kept original itself is never handed out.
void LogWindow::open_Attachment(int index) {
  const std::int64_t id = attachmentPanel_->record_id();
  if (long_run_active() || !session_->is_open() || id == 0 || index < 0) return;
  std::optional<originals::PrivateCopy> copy;
  {
    WaitCursor wait;
    RecordAttachments found = read_Attachments(session_->files.dataDb(), id, true);
    if (!found.problem.empty()) {
      dialogs_.message(found.problem, MessageIcon::Exclamation);
      return;
    }
    // The index was picked from an earlier reading, so it is checked against the list just read
    // before it is used.
    if (static_cast<std::size_t>(index) >= found.list.size()) return;
    if (!privateCopies_) privateCopies_ = std::make_unique<originals::PrivateCopies>();
    copy = privateCopies_->copy(found.list[static_cast<std::size_t>(index)], static_cast<std::size_t>(index));
  }
  // An empty path means that the copy failed; error then holds the text for the person.
  if (copy->path.empty()) {
    dialogs_.message(copy->error, MessageIcon::Exclamation);
    return;
  }
  DesktopOpener opener = desktop_Opener();
  open_Address(dialogs_, opener, utf8::to_utf16(copy->path.string()));
}

void LogWindow::save_Attachment(int index) {
  if (index >= 0) save_Attachments({index});
}

void LogWindow::save_AllAttachments() {
  if (!session_->is_open()) return;
  const std::int64_t id = current_RecordId();
  if (id == 0) return;
  // save_Attachments takes its record from the panel, so the panel must first be brought to the
  // current record, or the wrong record's files would be saved.
  if (id != attachmentPanel_->record_id()) show_Attachments();
  if (!attachmentPanel_->has_attachments()) {
    // show_Attachments drops the reason for an empty list, so the original is read once more to
    // tell an unreadable one from a mail without attachments.
    const RecordAttachments found = read_Attachments(session_->files.dataDb(), id, false);
    dialogs_.message(found.problem.empty() ? std::u16string(u"このメールには添付ファイルがありません。")
                                           : found.problem);
    return;
  }
  // Every position in the panel's list is asked for: three attachments give 0, 1, 2.
  std::vector<int> all(attachmentPanel_->attachments().size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  save_Attachments(all);
}

void LogWindow::save_Attachments(const std::vector<int>& indices) {
  const std::int64_t id = attachmentPanel_->record_id();
  if (long_run_active() || !session_->is_open() || id == 0 || indices.empty()) return;
  const std::optional<QString> chosen =
      dialogs_.choose_folder(QStringLiteral("添付ファイルの保存先"), start_Folder(FileKind::Attachments));
  // No value or an empty path ends the command silently, before the folder is remembered and
  // before any bytes are read.
  if (!chosen || chosen->isEmpty()) return;
  remember_Folder(FileKind::Attachments, *chosen);
  RecordAttachments found;
  {
    WaitCursor wait;
    found = read_Attachments(session_->files.dataDb(), id, true);
  }
  if (!found.problem.empty()) {
    dialogs_.message(found.problem, MessageIcon::Exclamation);
    return;
  }
  const std::filesystem::path folder = QDir::cleanPath(*chosen).toStdString();
  int saved = 0;
  for (int index : indices) {
    if (index < 0 || static_cast<std::size_t>(index) >= found.list.size()) continue;
    const originals::SavedAttachment result = originals::save_Attachment(
        dialogs_, found.list[static_cast<std::size_t>(index)], static_cast<std::size_t>(index), folder);
    // One failure doesn't stop the others: if the second of three fails and the rest succeed, its
    // error is shown and the closing message counts 2. Only kNoFolderMessage ends the loop at
    // once, since the remaining files go to the same folder.
    if (result.outcome == originals::SaveOutcome::Failed) {
      dialogs_.message(result.error, MessageIcon::Exclamation);
      if (result.error == originals::kNoFolderMessage) return;
      continue;
    }
    ++saved;
  }
  if (saved == 0) return;
  dialogs_.message(u"添付ファイルを " + utf8::to_utf16(std::to_string(saved)) + u" 個保存しました。\r" +
                   chosen->toStdU16String());
}

// Shows the whole original as text. Each reason for having nothing to show gets its own message,
// except an active long run, which is refused silently.
void LogWindow::menu_original_Click() {
  if (long_run_active()) return;
  if (!session_->is_open()) {
    dialogs_.message(std::u16string(kNoDataFileMessage));
    return;
  }
  const std::int64_t id = current_RecordId();
  if (id == 0) {
    dialogs_.message(std::u16string(u"表示するデータがありません。"));
    return;
  }
  QString text;
  {
    WaitCursor wait;
    const originals::OriginalResult original = originals::load_Original(session_->files.dataDb(), id);
    if (original.status != originals::OriginalStatus::Ok) {
      std::u16string why = originals::original_Status_Message(original.status);
      if (original.status == originals::OriginalStatus::NotKept)
        why += u"\r（元のメールを保存する設定で取り込んだメールだけが、元のメールを持ちます。）";
      if (!original.error.empty()) why += u"\r" + original.error;
      dialogs_.message(why, MessageIcon::Exclamation);
      return;
    }
    // The text is built inside the block and kept outside it, so the wait cursor's scope has ended
    // when the editor window opens.
    text = QString::fromStdU16String(originals::reading_Text(original.bytes));
  }
  show_Text(display_, window(), text);
}

}  // namespace kel::ui
