/*
 * Shows the program's modal dialogs, or stands in for them when a DialogScript is installed. Each
 * showing method tests the script pointer first. With a script, the dialog is recorded in its
 * shown list and no box is run; those that need an answer take it from a first-in, first-out
 * queue, so replies must be queued in the order the dialogs will come. Without one, a Qt dialog
 * runs until the user closes it, inside a scope object that counts it and handles the pointer
 * shape. The script and the count are file-wide, so all Dialogs objects share them.
 */
#include "ui/dialogs/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace kel::ui {

namespace {

// Not owned: whoever installs a script must keep it alive until another pointer, or null, is set.
// Null means real dialogs.
DialogScript* g_script = nullptr;
// Counts real dialogs only, since the scripted branches return before a scope is made. Nested
// dialogs raise it above 1.
int g_open_count = 0;

// The title of every box: the program's own, as boxes without a title of their own show it.
QString box_title() { return QStringLiteral("KelKel"); }

// The switch has no default label; None leaves it by break and gets NoIcon from the final return.
QMessageBox::Icon to_qt_icon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Exclamation:
      return QMessageBox::Warning;
    case MessageIcon::Critical:
      return QMessageBox::Critical;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// A dialog is open: counts it, and shows the normal pointer over it even while a long operation
// holds the wait cursor.
class OpenDialogScope {
 public:
  OpenDialogScope() {
    ++g_open_count;
    // Qt keeps override cursors on a stack, so the arrow goes on top of the wait cursor and the
    // pop in the destructor brings the wait cursor back. With no override active nothing is
    // pushed.
    if (QApplication::overrideCursor() != nullptr) {
      QApplication::setOverrideCursor(Qt::ArrowCursor);
      cursor_pushed_ = true;
    }
  }
  ~OpenDialogScope() {
    // Pops only what this scope pushed; an unconditional pop could remove a cursor that belongs to
    // another operation.
    if (cursor_pushed_) QApplication::restoreOverrideCursor();
    --g_open_count;
  }
  // A copy would lower the count, and perhaps pop the cursor, a second time.
  OpenDialogScope(const OpenDialogScope&) = delete;
  OpenDialogScope& operator=(const OpenDialogScope&) = delete;

 private:
  bool cursor_pushed_ = false;
};

// Records a dialog in the installed script and takes its reply, if one of type T is next.
template <typename T>
std::optional<T> scripted_reply(const ShownDialog& dialog) {
  g_script->shown.push_back(dialog);
  std::optional<T> result;
  // The front reply leaves the queue even when its type does not match, and is then lost. Files,
  // folders and print paths share one type, optional QString, so a mix-up among those three is not
  // noticed here.
  if (auto reply = g_script->take_reply(); reply && std::holds_alternative<T>(*reply)) {
    result = std::get<T>(*reply);
  } else if (dialog.kind != DialogKind::Message) {
    // Reached both for an empty queue and for a reply of the wrong type.
    ++g_script->unanswered;
  }
  // Runs after the reply was taken, so a reply queued from this callback serves a later dialog,
  // not this one.
  if (g_script->on_shown) g_script->on_shown(dialog);
  return result;
}

}  // namespace

std::vector<std::u16string> DialogScript::messages() const {
  std::vector<std::u16string> texts;
  for (const auto& dialog : shown) {
    if (dialog.kind == DialogKind::Message) texts.push_back(dialog.text);
  }
  return texts;
}

void DialogScript::answer_question(Answer answer) { replies_.emplace_back(answer); }
void DialogScript::answer_input(std::optional<std::u16string> text) { replies_.emplace_back(std::move(text)); }
// An empty optional queued here stands for a cancelled dialog, which differs from queueing
// nothing: only the latter raises the unanswered count.
void DialogScript::answer_file(std::optional<QString> path) { replies_.emplace_back(std::move(path)); }
void DialogScript::answer_font(std::optional<QFont> font) { replies_.emplace_back(std::move(font)); }
void DialogScript::answer_save(std::optional<SaveChoice> choice) { replies_.emplace_back(std::move(choice)); }
void DialogScript::answer_print(std::optional<QString> pdf_path) { replies_.emplace_back(std::move(pdf_path)); }
void DialogScript::answer_folder(std::optional<QString> path) { replies_.emplace_back(std::move(path)); }
void DialogScript::answer_colour(std::optional<QColor> colour) { replies_.emplace_back(std::move(colour)); }

std::optional<DialogScript::Reply> DialogScript::take_reply() {
  if (replies_.empty()) return std::nullopt;
  Reply reply = std::move(replies_.front());
  replies_.pop_front();
  return reply;
}

void Dialogs::set_script(DialogScript* script) { g_script = script; }
DialogScript* Dialogs::script() { return g_script; }
int Dialogs::open_count() { return g_open_count; }

QString Dialogs::display_text(const std::u16string& text) {
  QString shown = QString::fromStdU16String(text);
  // Pairs must go before lone CRs: "a\r\nb\rc" becomes "a\nb\nc", while the other order would turn
  // the pair into two line ends.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

void Dialogs::message(const std::u16string& text, MessageIcon icon) {
  if (g_script != nullptr) {
    // A message has no answer: a queued reply stays for the next dialog that has one.
    g_script->shown.push_back({DialogKind::Message, text, icon, Answer::Yes});
    if (g_script->on_shown) g_script->on_shown(g_script->shown.back());
    return;
  }
  OpenDialogScope scope;
  QMessageBox box(to_qt_icon(icon), box_title(), display_text(text), QMessageBox::Ok, owner_);
  box.exec();
}

Answer Dialogs::question(const std::u16string& text, Answer default_answer, MessageIcon icon) {
  if (g_script != nullptr) {
    auto reply = scripted_reply<Answer>({DialogKind::Question, text, icon, default_answer});
    // Without a fitting reply the script answers as if the default button had been pressed.
    return reply.value_or(default_answer);
  }
  OpenDialogScope scope;
  QMessageBox box(to_qt_icon(icon), box_title(), display_text(text), QMessageBox::Yes | QMessageBox::No, owner_);
  box.setDefaultButton(default_answer == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
  // Escape means No even when Yes is the default button.
  box.setEscapeButton(QMessageBox::No);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
  box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
  return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

std::optional<std::u16string> Dialogs::input(const std::u16string& prompt, const std::u16string& title,
                                             const std::u16string& proposal) {
  if (g_script != nullptr) {
    auto reply = scripted_reply<std::optional<std::u16string>>({DialogKind::Input, prompt});
    // The outer optional says whether a reply fitted, the inner one whether the user cancelled;
    // both empty cases come out as a cancel.
    return reply.value_or(std::nullopt);
  }
  OpenDialogScope scope;
  QInputDialog box(owner_);
  box.setWindowTitle(title.empty() ? box_title() : QString::fromStdU16String(title));
  box.setLabelText(display_text(prompt));
  box.setTextValue(QString::fromStdU16String(proposal));
  box.setInputMode(QInputDialog::TextInput);
  box.setOkButtonText(QStringLiteral("OK"));
  box.setCancelButtonText(QStringLiteral("キャンセル"));
  // Only a cancel gives nullopt. OK on an empty field returns an empty string, so callers can tell
  // the two apart.
  if (box.exec() != QDialog::Accepted) return std::nullopt;
  return box.textValue().toStdU16String();
}

// User input is delivered too, so slots may run, and re-enter the caller, before this returns.
void Dialogs::process_events() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

std::optional<QString> Dialogs::open_file(const QString& caption, const QString& folder, const QString& filter) {
  if (g_script != nullptr) {
    auto reply = scripted_reply<std::optional<QString>>(
        {DialogKind::OpenFile, caption.toStdU16String(), MessageIcon::None, Answer::Yes, folder});
    return reply.value_or(std::nullopt);
  }
  OpenDialogScope scope;
  QFileDialog dialog(owner_, caption, folder, filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);  // "*.txt" matches any letter case
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

std::optional<SaveChoice> Dialogs::save_file(const QString& caption, const QString& folder, const QStringList& filters,
                                             const QString& suffix) {
  if (g_script != nullptr) {
    auto reply = scripted_reply<std::optional<SaveChoice>>(
        {DialogKind::SaveFile, caption.toStdU16String(), MessageIcon::None, Answer::Yes, folder});
    return reply.value_or(std::nullopt);
  }
  OpenDialogScope scope;
  QFileDialog dialog(owner_, caption, folder);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(filters);
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);  // *.txt matches any letter case
  // Added to a typed name that has no suffix: "log" with suffix "txt" gives "log.txt". It is set
  // once and does not follow the filter the user picks.
  dialog.setDefaultSuffix(suffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // The choice carries the index of the selected filter: the second of three gives 1. A filter not
  // found in the list gives -1, which is raised to 0, the first filter.
  return SaveChoice{dialog.selectedFiles().first(),
                    std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())))};
}

bool Dialogs::print_setup(QPrinter& printer) {
  if (g_script != nullptr) {
    auto reply = scripted_reply<std::optional<QString>>({DialogKind::Print, u"印刷"});
    // No fitting reply and a scripted cancel both return false, with the printer left untouched.
    if (!reply || !*reply) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(**reply);
    return true;
  }
  OpenDialogScope scope;
  QPrintDialog dialog(&printer, owner_);
  // Enables the choice of printing the selection only; the user's decision comes back in the
  // printer's print range.
  dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
  return dialog.exec() == QDialog::Accepted;
}

std::optional<QFont> Dialogs::choose_font(const QFont& initial) {
  if (g_script != nullptr) {
    auto reply = scripted_reply<std::optional<QFont>>({DialogKind::Font, u"フォント"});
    return reply.value_or(std::nullopt);
  }
  OpenDialogScope scope;
  bool ok = false;
  QFont font = QFontDialog::getFont(&ok, initial, owner_, QStringLiteral("フォント"));
  // The flag is needed because getFont returns a font after a cancel as well.
  if (!ok) return std::nullopt;
  return font;
}

std::optional<QString> Dialogs::choose_folder(const QString& caption, const QString& folder) {
  if (g_script != nullptr) {
    auto reply = scripted_reply<std::optional<QString>>(
        {DialogKind::Folder, caption.toStdU16String(), MessageIcon::None, Answer::Yes, folder});
    return reply.value_or(std::nullopt);
  }
  OpenDialogScope scope;
  const QString path = QFileDialog::getExistingDirectory(owner_, caption, folder, QFileDialog::ShowDirsOnly);
  // An empty path is how Qt reports a cancel.
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<QColor> Dialogs::choose_colour(const QColor& initial) {
  if (g_script != nullptr) {
    auto reply = scripted_reply<std::optional<QColor>>({DialogKind::Colour, u"色の設定"});
    return reply.value_or(std::nullopt);
  }
  OpenDialogScope scope;
  const QColor colour = QColorDialog::getColor(initial, owner_);
  // A cancelled colour dialog returns an invalid colour.
  if (!colour.isValid()) return std::nullopt;
  return colour;
}

int Dialogs::run_window(QDialog& window) {
  if (g_script != nullptr) {
    g_script->shown.push_back({DialogKind::Window, window.objectName().toStdU16String()});
    // Modality has to be set before show. The scripted window is shown without exec, so no nested
    // event loop starts and on_window can work the window directly.
    window.setModal(true);
    window.show();
    if (g_script->on_window) g_script->on_window(window);
    // A window the callback accepted is already hidden and keeps its result; one still open is
    // rejected, so the caller gets a finished result either way. No reply is taken from the queue.
    if (window.isVisible()) window.reject();
    return window.result();
  }
  OpenDialogScope scope;
  return window.exec();
}

}  // namespace kel::ui
