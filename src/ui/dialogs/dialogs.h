#pragma once
// Dialogs: the one way the desktop program talks to a person. Every message box, question, input
// box, file, folder, font and colour dialog, and every modal window of the program, goes through it, and it is the
// kel::UserInterface that the core (data-file lifecycle, import) receives.
//
// Tests install a DialogScript: while one is installed no dialog is shown; each dialog is recorded
// and answered from the script's queue (or with its default when the queue holds no answer).

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/user_interface.h"

class QPrinter;
class QDialog;
class QWidget;

namespace kel::ui {

// A file chosen in a save dialog and the index of the file type chosen with it.
struct SaveChoice {
  QString path;
  int filter = 0;
};

enum class DialogKind { Message, Question, Input, OpenFile, Font, SaveFile, Print, Folder, Colour, Window };

// One dialog as it would have been shown.
struct ShownDialog {
  DialogKind kind = DialogKind::Message;
  std::u16string text;  // message, question or prompt, exactly as the caller built it; a window's object name
  MessageIcon icon = MessageIcon::None;
  Answer default_answer = Answer::Yes;
  QString folder{};  // where a file or folder dialog starts
};

// Scripted answers for tests. Answers are taken in order; a dialog whose kind does not match the
// next queued answer, or that finds the queue empty, gets its default (question: the default
// button; input, file and font: cancel) and is counted in `unanswered`.
class DialogScript {
 public:
  using Reply = std::variant<Answer, std::optional<std::u16string>, std::optional<QString>, std::optional<QFont>,
                             std::optional<SaveChoice>, std::optional<QColor>>;

  // Defined out of line: queuing a reply inlined into a test body made GCC warn about the
  // variant's unused alternatives.
  void answer_question(Answer answer);
  void answer_input(std::optional<std::u16string> text);
  void answer_file(std::optional<QString> path);
  void answer_font(std::optional<QFont> font);
  void answer_save(std::optional<SaveChoice> choice);
  // The print dialog: a PDF file to print to, or nullopt for cancel.
  void answer_print(std::optional<QString> pdf_path);
  // A folder dialog takes a file answer (the folder's path).
  void answer_folder(std::optional<QString> path);
  void answer_colour(std::optional<QColor> colour);

  // A modal window of the program (options, chooser) is handed to this instead of running its
  // own event loop; the handler works its controls. A window still open afterwards is closed as
  // by its title bar's close button.
  std::function<void(QDialog& window)> on_window;

  // Runs when a dialog is "shown" (after it was recorded), for example to press STOP meanwhile.
  std::function<void(const ShownDialog&)> on_shown;

  std::vector<ShownDialog> shown;
  int unanswered = 0;
  std::size_t pending() const { return replies_.size(); }

  // Texts of the shown messages (kind Message), in order.
  std::vector<std::u16string> messages() const;

  // The next queued answer, taken out of the queue (for the dialogs wrapper).
  std::optional<Reply> take_reply();

 private:
  std::deque<Reply> replies_;
};

class Dialogs : public UserInterface {
 public:
  // `owner`: the window the dialogs are modal to (may be null).
  explicit Dialogs(QWidget* owner = nullptr) : owner_(owner) {}

  void set_owner(QWidget* owner) { owner_ = owner; }
  QWidget* owner() const { return owner_; }

  void message(const std::u16string& text, MessageIcon icon = MessageIcon::None) override;
  Answer question(const std::u16string& text, Answer default_answer = Answer::Yes,
                  MessageIcon icon = MessageIcon::None) override;
  std::optional<std::u16string> input(const std::u16string& prompt, const std::u16string& title,
                                      const std::u16string& proposal) override;
  void process_events() override;

  // File dialog for opening one existing file; nullopt on cancel.
  std::optional<QString> open_file(const QString& caption, const QString& folder, const QString& filter);
  // Save dialog in `folder` with the file types `filters` (the first is preset); nullopt on
  // cancel. `suffix` is added to a name typed without one.
  std::optional<SaveChoice> save_file(const QString& caption, const QString& folder, const QStringList& filters,
                                      const QString& suffix);
  // Print dialog for `printer` (a script answers with a PDF file); false on cancel.
  bool print_setup(QPrinter& printer);
  // Font dialog starting from `initial`; nullopt on cancel.
  std::optional<QFont> choose_font(const QFont& initial);
  // The desktop's folder dialog starting at `folder`; nullopt on cancel.
  std::optional<QString> choose_folder(const QString& caption, const QString& folder);
  // Colour dialog starting from `initial`; nullopt on cancel.
  std::optional<QColor> choose_colour(const QColor& initial);
  // Runs a modal window of the program; its result code (QDialog::Rejected when it was closed
  // by the title bar).
  int run_window(QDialog& window);

  // Test hook: while a script is installed (not null), no dialog is shown. Program-wide, because
  // every window's wrapper must obey it.
  static void set_script(DialogScript* script);
  static DialogScript* script();

  // Number of dialogs that are open right now (the frame skips its activation while one is).
  static int open_count();

  // Text of the core (lines joined by CR or CR LF) as a dialog shows it.
  static QString display_text(const std::u16string& text);

 private:
  QWidget* owner_;
};

}  // namespace kel::ui
