#pragma once
// Editor, the text editor window ("Editer"): one plain text at a time, shown in a top-level window
// of its own. Other windows hand it text through the clipboard (`takeClipboard`, show_Text); the
// user edits, re-wraps, searches, saves, opens and prints it. It keeps no file name.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <map>
#include <string>

#include "app/display_config.h"
#include "ui/dialogs/dialogs.h"

class QAction;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPrinter;
class QTimer;

namespace kel::ui {

class DocumentFinder;
class FindPanel;

// 1: a caller has put a text on the clipboard for the editor; the editor clears it when it takes
// the text.
extern std::int16_t takeClipboard;

class Editor : public QWidget {
  Q_OBJECT
 public:
  // The window is made the first time it or its state is needed (see editor_Window).
  explicit Editor(const DisplayConfig& display, QWidget* parent = nullptr);
  ~Editor() override;

  QPlainTextEdit* text_view() const { return richTextBox1_; }  // RichTextBox1
  FindPanel* find_panel() const { return kensaku_; }
  QAction* action(const QString& name) const;
  QMenuBar* menu_bar() const { return menuBar_; }
  Dialogs& dialogs() { return dialogs_; }

  // The text with CR LF line ends, and replacing it (also CR LF, LF or CR). A long text is shown
  // from its start at once and the rest is added in slices between events (loading()); every
  // command that needs the whole text, text() included, adds the rest first.
  std::u16string text();
  void set_text(const std::u16string& text);
  bool loading() const;
  void finish_Loading();

  std::int16_t editorChanged() const { return editorChanged_; }
  std::int16_t findMode() const { return findMode_; }
  std::int32_t find_end() const { return findEnd_; }

  // The commands.
  void touroku_chk();
  void menu_new_Click();
  void menu_open_Click();
  void menu_save_Click();
  void menu_print_Click();
  void font_menu(int size_item);  // 0 フォント, 1 大, 2 中, 3 少
  void menu_mojisu_Click();
  void open_FindPanel();
  void find_Next();
  void find_FromTop();
  void setcolor();

  // Prints the selection (the whole text when nothing is selected) on `printer`; false after a
  // message when the printer could not take the job.
  bool print_Text(QPrinter& printer);

  // The clipboard's text when a caller has asked for it (`takeClipboard` 1).
  void take_Clipboard();

  // The remembered re-wrap width: program-wide, it outlives the window.
  static std::int16_t& rewrap_width();

  static constexpr int kWidthTwips = 9480;
  static constexpr int kHeightTwips = 6510;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void create_menus();
  QAction* add_item(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {});
  void check_font_item(const QString& name);
  // Reads a file chosen in the open dialog; false after a message when it cannot be read.
  bool read_File(const QString& path);
  bool write_File(const QString& path, int filter);
  // Replaces the text with `text` (LF line ends), its first lines at once, the rest in slices.
  void load_Text(QString text);
  // Adds slices of the rest of a long text for about `budget_ms`.
  void load_Slice(int budget_ms);

  const DisplayConfig& display_;
  Dialogs dialogs_;
  QMenuBar* menuBar_ = nullptr;
  QPlainTextEdit* richTextBox1_ = nullptr;
  FindPanel* kensaku_ = nullptr;
  DocumentFinder* finder_ = nullptr;
  QTimer* loader_ = nullptr;
  QString pending_;  // a long text being loaded; from pendingAt_ on it is not in the view yet
  qsizetype pendingAt_ = 0;
  std::map<QString, QAction*> actions_;
  std::int16_t editorChanged_ = 0;
  std::int16_t findMode_ = 0;
  std::int32_t findEnd_ = 0;
  bool settingText_ = false;
  bool closing_ = false;
};

// The editor window of this run, made when missing (algorithm of its creation: result colours,
// the clipboard's text, medium font). Not shown.
Editor* editor_Window(const DisplayConfig& display, QWidget* frame);
// The editor window when one exists.
Editor* existing_Editor();

// Shows `text` in the editor as callers do: the text on the clipboard, `takeClipboard` 1, the
// window centred over `frame` (left and top at least 0) and shown modeless; it takes the text when
// it becomes active. Returns the window.
Editor* show_Text(const DisplayConfig& display, QWidget* frame, const QString& text);

}  // namespace kel::ui
