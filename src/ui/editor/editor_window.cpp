#include "ui/editor/editor_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>

#include "rewrap/rewrap_command.h"
#include "text/text_file.h"
#include "ui/browser/shared_state.h"
#include "ui/browser/twips.h"
#include "ui/browser/wait_cursor.h"
#include "ui/dialogs/start_folder.h"
#include "ui/editor/document_finder.h"
#include "ui/editor/find_panel.h"
#include "ui/shell/window_place.h"

namespace kel::ui {

// 1 asks the editor to load the clipboard's text at its next activation. show_Text sets it; the
// constructor and take_Clipboard put it back to 0.
std::int16_t takeClipboard = 0;

namespace {

// The window deletes itself on close (WA_DeleteOnClose); QPointer then turns null, and
// editor_Window makes a new one instead of using a dead pointer.
QPointer<Editor> g_editor;

const QString kTextFilter = QStringLiteral("ﾃｷｽﾄ (*.Txt)");
const QString kShiftJisFilter = QStringLiteral("ﾃｷｽﾄ Shift JIS CR LF (*.Txt)");

// A text up to this length goes into the view at once; a longer one shows this much at once and
// the rest in slices of kSlice characters, kSliceMs milliseconds between events.
constexpr qsizetype kFirstSlice = 50'000;
constexpr qsizetype kSlice = 32'000;
constexpr int kSliceMs = 25;

// The view's text (LF line ends) in the program's form (CR LF), and back (CR LF, CR or LF).
std::u16string from_view(const QString& text) { return to_crlf(text.toStdU16String()); }
QString to_view(const QString& text) {
  if (!text.contains(QLatin1Char('\r'))) return text;
  // Line ends only shrink or keep their length, so a buffer of the input's size is enough:
  // "a\r\nb\rc" has 6 characters, fills 5 as "a\nb\nc", and truncate drops the last.
  QString shown(text.size(), Qt::Uninitialized);
  QChar* out = shown.data();
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('\r')) {
      *out++ = QLatin1Char('\n');
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
    } else {
      *out++ = text[i];
    }
  }
  shown.truncate(out - shown.constData());
  return shown;
}

// Where a slice of `text` that starts at `from` ends: behind the last line end within `size`
// characters, or after `size` characters (not between the halves of a surrogate pair).
qsizetype slice_end(const QString& text, qsizetype from, qsizetype size) {
  if (text.size() - from <= size) return text.size();
  // The search runs backwards from the last character the slice may hold. A result below `from` is
  // a line end of an earlier slice, or -1 for none, and does not count.
  const qsizetype line_end = text.lastIndexOf(QLatin1Char('\n'), from + size - 1);
  if (line_end >= from) return line_end + 1;
  qsizetype cut = from + size;
  // Stepping back leaves the whole pair to the next slice. The slice sizes are far above 1, so the
  // cut still lies behind `from` and loading moves on.
  if (text[cut - 1].isHighSurrogate()) --cut;
  return cut;
}

std::u16string u16(const QString& s) { return s.toStdU16String(); }

// A file's text as decode_TextFile reads it; well-formed UTF-8 goes through Qt's decoder, which
// gives the same text (it drops one leading byte order mark too) faster and without another copy.
QString file_text(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return QString::fromStdU16String(decode_TextFile(bytes));
}

}  // namespace

std::int16_t& Editor::rewrap_width() {
  // Static, so the width is shared by all editors and outlives the window: the next one starts
  // from the last value.
  static std::int16_t width = 0;
  return width;
}

Editor::Editor(const DisplayConfig& display, QWidget* parent)
    : QWidget(parent, Qt::Window), display_(display), dialogs_(this) {
  setObjectName(QStringLiteral("Editor"));
  setWindowTitle(QStringLiteral("Editer"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(twips_to_px(this, kWidthTwips), twips_to_px(this, kHeightTwips));

  richTextBox1_ = new QPlainTextEdit(this);
  richTextBox1_->setObjectName(QStringLiteral("RichTextBox1"));
  richTextBox1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // No delete is needed: the finder makes itself a child of the document and goes with it.
  finder_ = new DocumentFinder(richTextBox1_->document());
  loader_ = new QTimer(this);
  // An interval of 0 fires whenever the event loop has handled its waiting events, so loading uses
  // the idle time between them.
  loader_->setInterval(0);
  connect(loader_, &QTimer::timeout, this, [this] { load_Slice(kSliceMs); });
  create_menus();
  kensaku_ = new FindPanel(this);
  kensaku_->move(twips_to_px(this, 1920), menuBar_->sizeHint().height() + twips_to_px(this, 2040));
  kensaku_->hide();
  connect(kensaku_, &FindPanel::findNext, this, &Editor::find_Next);
  connect(kensaku_, &FindPanel::findFromTop, this, &Editor::find_FromTop);
  connect(kensaku_, &FindPanel::cancelled, this, [this] { findMode_ = 0; });
  connect(richTextBox1_, &QPlainTextEdit::textChanged, this, [this] {
    // textChanged also fires while load_Text and load_Slice fill the view; settingText_ keeps
    // those from counting as edits.
    if (!settingText_) editorChanged_ = -1;
  });

  // Created: the result colours when both are set, the clipboard's text, the medium font.
  if (resultBackColour != 0 && resultTextColour != 0) {
    QPalette palette = richTextBox1_->palette();
    palette.setColor(QPalette::Base, colour_of(resultBackColour));
    palette.setColor(QPalette::Text, colour_of(resultTextColour));
    richTextBox1_->setPalette(palette);
  }
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  if (clip != nullptr && clip->hasText()) load_Text(to_view(clip->text()));
  // The text was just loaded, so a request still open from show_Text is settled here; otherwise
  // the first activation would load the same text again.
  takeClipboard = 0;
  // Must follow load_Text, which marks the text as changed.
  editorChanged_ = 0;
  font_menu(2);
}

Editor::~Editor() = default;

QAction* Editor::add_item(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut) {
  QAction* item = menu->addAction(caption);
  item->setObjectName(QString::fromLatin1(name));
  if (!shortcut.isEmpty()) {
    item->setShortcut(shortcut);
    item->setShortcutContext(Qt::WindowShortcut);
  }
  actions_[item->objectName()] = item;
  return item;
}

void Editor::create_menus() {
  menuBar_ = new QMenuBar(this);
  QMenu* file = menuBar_->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
  connect(add_item(file, "menu_new", QStringLiteral("新規作成(&N)"), QKeySequence(Qt::CTRL | Qt::Key_N)),
          &QAction::triggered, this, &Editor::menu_new_Click);
  connect(add_item(file, "menu_open", QStringLiteral("開く(&O)"), QKeySequence(Qt::CTRL | Qt::Key_O)),
          &QAction::triggered, this, &Editor::menu_open_Click);
  connect(add_item(file, "menu_save", QStringLiteral("保存(&A)"), QKeySequence(Qt::CTRL | Qt::Key_S)),
          &QAction::triggered, this, &Editor::menu_save_Click);
  file->addSeparator();
  connect(add_item(file, "menu_print", QStringLiteral("印刷(&P)"), QKeySequence(Qt::CTRL | Qt::Key_P)),
          &QAction::triggered, this, &Editor::menu_print_Click);
  file->addSeparator();
  connect(add_item(file, "menu_end", QStringLiteral("終了(&X)")), &QAction::triggered, this, &QWidget::close);

  QMenu* font = menuBar_->addMenu(QStringLiteral("フォント(&N)"));
  auto* group = new QActionGroup(this);
  // Checking one font item unchecks the others, so check_font_item never has to clear the old one.
  group->setExclusive(true);
  const char* const names[4] = {"menu_font", "menu_large", "menu_mid", "menu_small"};
  const char* const captions[4] = {"フォント(&N)", "大(&L)", "中(&M)", "少(&S)"};
  for (int i = 0; i < 4; ++i) {
    QAction* item = add_item(font, names[i], QString::fromUtf8(captions[i]));
    item->setCheckable(true);
    group->addAction(item);
    connect(item, &QAction::triggered, this, [this, i] { font_menu(i); });
  }

  QMenu* edit = menuBar_->addMenu(QStringLiteral("編集"));
  connect(add_item(edit, "menu_mojisu", QStringLiteral("文字数の変更"), QKeySequence(Qt::CTRL | Qt::Key_M)),
          &QAction::triggered, this, &Editor::menu_mojisu_Click);

  QAction* find = menuBar_->addAction(QStringLiteral("検索(&S)"));  // the top-level item is the command
  find->setObjectName(QStringLiteral("menu_kensaku"));
  actions_[find->objectName()] = find;
  connect(find, &QAction::triggered, this, &Editor::open_FindPanel);
}

QAction* Editor::action(const QString& name) const {
  auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

std::u16string Editor::text() {
  // Without this a text still loading would come back cut off at the last slice, and saving or
  // rewrapping would lose the rest.
  finish_Loading();
  return from_view(richTextBox1_->toPlainText());
}

void Editor::set_text(const std::u16string& text) { load_Text(to_view(QString::fromStdU16String(text))); }

void Editor::load_Text(QString text) {
  // Drops what is left of an earlier load; its slices would otherwise be added to the end of the
  // new text.
  loader_->stop();
  pending_.clear();
  pendingAt_ = 0;
  QTextDocument* document = richTextBox1_->document();
  // No undo steps while loading: a loaded text starts without history, as after setPlainText.
  document->setUndoRedoEnabled(false);
  settingText_ = true;
  const qsizetype first = slice_end(text, 0, kFirstSlice);
  if (first == text.size()) {
    richTextBox1_->setPlainText(text);
    document->setUndoRedoEnabled(true);
  } else {
    // A long text (a result list of many records): its first lines show at once, the rest follows
    // between events, so that the window answers while tens of megabytes go into the view.
    richTextBox1_->setPlainText(text.first(first));
    pending_ = std::move(text);
    pendingAt_ = first;
    loader_->start();
  }
  settingText_ = false;
  editorChanged_ = -1;  // any change of the text; the callers that load a text clear it
}

// Both are zero when nothing waits, and 0 < 0 is false.
bool Editor::loading() const { return pendingAt_ < pending_.size(); }

void Editor::finish_Loading() {
  // A negative budget means no time limit: the loop runs until the text is complete.
  if (loading()) load_Slice(-1);
}

void Editor::load_Slice(int budget_ms) {
  QElapsedTimer clock;
  clock.start();
  // A cursor of its own adds at the end, wherever the reader's caret stands in the part already
  // shown.
  QTextCursor end(richTextBox1_->document());
  end.movePosition(QTextCursor::End);
  settingText_ = true;  // the loaded text is no change by the user
  // The clock is read between slices, so a slice once begun is finished even if it overruns the
  // budget. A text of 120,000 characters without line ends is cut at 50,000 by load_Text, then at
  // 82,000, 114,000 and 120,000 here.
  while (loading() && (budget_ms < 0 || clock.elapsed() < budget_ms)) {
    const qsizetype cut = slice_end(pending_, pendingAt_, kSlice);
    end.insertText(pending_.sliced(pendingAt_, cut - pendingAt_));
    pendingAt_ = cut;
  }
  settingText_ = false;
  if (!loading()) {
    loader_->stop();
    pending_ = QString();
    pendingAt_ = 0;
    // Turned on only when the text is complete, so undo cannot take loaded slices out again.
    richTextBox1_->document()->setUndoRedoEnabled(true);
  }
}

void Editor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int top = menuBar_->sizeHint().height();
  menuBar_->setGeometry(0, 0, width(), top);
  // A window lower than its menu bar would give a negative height; max holds it at 0.
  richTextBox1_->setGeometry(0, top, width(), std::max(0, height() - top));
}

bool Editor::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) take_Clipboard();
  return QWidget::event(event);
}

void Editor::take_Clipboard() {
  // Activation happens each time the user returns to the window; without a request the text must
  // stay as it is.
  if (takeClipboard != 1) return;
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  if (clip != nullptr && clip->hasText()) {
    load_Text(to_view(clip->text()));
    editorChanged_ = 0;
  }
  // Cleared even when the clipboard held no text, so the request is not tried again at a later
  // activation.
  takeClipboard = 0;
}

void Editor::closeEvent(QCloseEvent* event) {
  // The question and the save dialog run their own event loops, in which a second close event can
  // arrive; the flag lets it through without asking twice.
  if (!closing_) {
    closing_ = true;
    touroku_chk();  // never cancels the closing
  }
  event->accept();
}

void Editor::touroku_chk() {
  // The changed mark is cleared only by a save that wrote the file or by the command that then
  // replaces the text: a cancelled save or a cancelled open keeps it, so closing still asks.
  if (editorChanged_ == -1 &&
      dialogs_.question(u"データーが変更されています。登録しますか？", Answer::Yes) == Answer::Yes) {
    menu_save_Click();
  }
}

void Editor::menu_new_Click() {
  touroku_chk();
  set_text(u"");
  editorChanged_ = 0;
}

void Editor::menu_open_Click() {
  touroku_chk();
  const std::optional<QString> path =
      dialogs_.open_file(QStringLiteral("開く"), start_Folder(FileKind::EditorFile), kTextFilter);
  if (path) remember_Folder(FileKind::EditorFile, *path);
  // A cancelled dialog leaves the text as it was.
  if (path && read_File(*path)) editorChanged_ = 0;
}

bool Editor::read_File(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    dialogs_.message(u16(QStringLiteral("ファイルを開けません。\r\n%1\r\n%2").arg(path, file.errorString())),
                     MessageIcon::Exclamation);
    return false;
  }
  const QByteArray bytes = file.readAll();
  // readAll has no failure result of its own and may return part of the file, so the error state
  // is checked as well. The view is touched only after both checks, and a failed read keeps the
  // old text.
  if (file.error() != QFileDevice::NoError) {
    dialogs_.message(u16(QStringLiteral("ファイルを読めません。\r\n%1\r\n%2").arg(path, file.errorString())),
                     MessageIcon::Exclamation);
    return false;
  }
  WaitCursor wait;
  load_Text(to_view(file_text(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))));
  return true;
}

void Editor::menu_save_Click() {
  const std::optional<SaveChoice> choice =
      dialogs_.save_file(QStringLiteral("保存"), start_Folder(FileKind::EditorFile), {kTextFilter, kShiftJisFilter},
                         QStringLiteral("txt"));
  if (choice) remember_Folder(FileKind::EditorFile, choice->path);
  // Cancelled or not written: the changed mark stays, so closing still asks.
  if (choice && write_File(choice->path, choice->filter)) editorChanged_ = 0;
}

bool Editor::write_File(const QString& path, int filter) {
  // The filter is the index in the list that menu_save_Click passes: 1 is Shift JIS with CR LF,
  // anything else UTF-8 with LF. Reordering that list would change the code a file is written in.
  const TextFileCode code = filter == 1 ? TextFileCode::ShiftJisCrLf : TextFileCode::Utf8Lf;
  const std::u16string content = text();
  // Tested before the file is opened, so a refused save leaves an existing file alone.
  if (code == TextFileCode::ShiftJisCrLf && !fits_ShiftJis(content)) {
    dialogs_.message(
        u"Shift JIS で表せない文字（絵文字など）があるため保存しませんでした。\r\n"
        u"ファイルの種類に「ﾃｷｽﾄ (*.Txt)」（UTF-8）を選んで保存してください。",
        MessageIcon::Exclamation);
    return false;
  }
  const std::string bytes = encode_TextFile(content, code);
  // Written beside the target and renamed over it: a failure leaves the old file whole.
  QSaveFile file(path);
  // The chain stops at the first failure, and a short write counts as one. Without commit() the
  // QSaveFile throws its temporary file away.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    dialogs_.message(u16(QStringLiteral("ファイルに保存できません。\r\n%1\r\n%2").arg(path, file.errorString())),
                     MessageIcon::Exclamation);
    return false;
  }
  return true;
}

void Editor::menu_print_Click() {
  QPrinter printer(QPrinter::HighResolution);
  if (!dialogs_.print_setup(printer)) return;
  print_Text(printer);
}

bool Editor::print_Text(QPrinter& printer) {
  // Only native output needs a working printer; a PDF goes to a file, so the test leaves it out.
  if (printer.outputFormat() == QPrinter::NativeFormat && (printer.printerName().isEmpty() || !printer.isValid())) {
    dialogs_.message(
        u"印刷できるプリンタがありません。\r\n"
        u"印刷の画面でファイルへの印刷（PDF）を選ぶと、ファイルに印刷できます。",
        MessageIcon::Exclamation);
    return false;
  }
  WaitCursor wait;
  finish_Loading();
  const QTextCursor cursor = richTextBox1_->textCursor();
  // A separate document lets a selection be printed alone and leaves the view's own text and
  // layout untouched.
  QTextDocument document;
  document.setDefaultFont(richTextBox1_->font());
  document.setPlainText(cursor.hasSelection() ? cursor.selection().toPlainText() : richTextBox1_->toPlainText());
  document.print(&printer);
  const bool pdf = printer.outputFormat() == QPrinter::PdfFormat;
  // QFileInfo gives size 0 for a missing file too, so this catches a PDF that was never created as
  // well as an empty one.
  if (printer.printerState() == QPrinter::Error || (pdf && QFileInfo(printer.outputFileName()).size() == 0)) {
    dialogs_.message(
        u16(QStringLiteral("印刷できませんでした。\r\n%1").arg(pdf ? printer.outputFileName() : printer.printerName())),
        MessageIcon::Exclamation);
    return false;
  }
  return true;
}

void Editor::check_font_item(const QString& name) {
  // setChecked does not emit triggered, so font_menu is not entered again from here.
  if (QAction* item = action(name)) item->setChecked(true);
}

// size_item must be 0 to 3, since it indexes names: 0 asks for a font, 1 sets 14 points, 2 sets 11
// and 3 sets 9.
void Editor::font_menu(int size_item) {
  static const char* const names[4] = {"menu_font", "menu_large", "menu_mid", "menu_small"};
  check_font_item(QString::fromLatin1(names[size_item]));
  // Starts from the view's font, so the size items change the size and keep family, bold and
  // italic.
  QFont font = richTextBox1_->font();
  switch (size_item) {
    case 0: {
      const std::optional<QFont> chosen = dialogs_.choose_font(font);
      if (!chosen) return;
      font.setFamily(chosen->family());
      font.setPointSizeF(chosen->pointSizeF());
      font.setBold(chosen->bold());
      font.setItalic(chosen->italic());
      richTextBox1_->setFont(font);
      setcolor();
      return;
    }
    case 1:
      font.setPointSize(14);
      richTextBox1_->setFont(font);
      return;
    case 2:
      font.setPointSize(11);
      break;
    default:
      font.setPointSize(9);
      break;
  }
  richTextBox1_->setFont(font);
  setcolor();
}

void Editor::setcolor() {
  // The whole text takes the result text colour, whatever the background; the text itself and
  // the changed mark stay. Black (0) counts as not set: the view keeps its own text colour.
  if (resultTextColour == 0) return;
  QPalette palette = richTextBox1_->palette();
  palette.setColor(QPalette::Text, colour_of(resultTextColour));
  richTextBox1_->setPalette(palette);
}

void Editor::menu_mojisu_Click() {
  std::u16string content = text();
  // A false result leaves the view, its undo history and the changed mark alone; otherwise
  // set_text loads the new text, which starts a new history.
  if (!mojisu_henkou(dialogs_, content, rewrap_width(), display_.numbers[kRewrapWidth], 0)) return;
  set_text(content);
  editorChanged_ = -1;
}

// Fixes the end of the search for find_Next at this moment. With 50,000 of 120,000 characters in
// the view, characterCount() is 50,001, and 50,001 - 1 + 70,000 gives 120,000.
void Editor::open_FindPanel() {
  kensaku_->show();
  kensaku_->raise();
  // The whole text's length, the part still loading included (its line ends count one each, as
  // in the view).
  findEnd_ =
      static_cast<std::int32_t>(richTextBox1_->document()->characterCount() - 1 + (pending_.size() - pendingAt_));
  findMode_ = 0;
  kensaku_->textken()->setFocus();
}

void Editor::find_Next() {
  findMode_ = 2;
  const QString needle = kensaku_->textken()->text();
  // Comes before the search so that matches in the part still loading are found and findEnd_ fits
  // the document.
  finish_Loading();
  richTextBox1_->setFocus();
  // The caret moves as the Right arrow key moves it: behind a selection, else one character on.
  QTextCursor from = richTextBox1_->textCursor();
  // With a match selected from 10 to 13 the search goes on at 13 and does not find it again; with
  // a bare caret at 10 it starts at 11.
  if (from.hasSelection()) {
    from.setPosition(from.selectionEnd());
  } else {
    from.movePosition(QTextCursor::NextCharacter);
  }
  richTextBox1_->setTextCursor(from);
  // An empty needle gives a null cursor as well, so it ends in the same message as a search
  // without a match.
  const QTextCursor found = finder_->find(needle, from.position(), findEnd_);
  if (!found.isNull()) {
    richTextBox1_->setTextCursor(found);
    richTextBox1_->ensureCursorVisible();
  } else {
    dialogs_.message(u"検索が終了しました。", MessageIcon::Exclamation);
  }
  findMode_ = 0;
}

void Editor::find_FromTop() {
  findMode_ = 3;
  const QString needle = kensaku_->textken()->text();
  finish_Loading();
  richTextBox1_->setFocus();
  // Starts at 0 and passes no end, so findEnd_ plays no part. Without a match the caret stays
  // where it was and no message appears.
  const QTextCursor found = finder_->find(needle, 0);
  if (!found.isNull()) {
    richTextBox1_->setTextCursor(found);
    richTextBox1_->ensureCursorVisible();
  }
  findMode_ = 0;
}

Editor* existing_Editor() { return g_editor.data(); }

Editor* editor_Window(const DisplayConfig& display, QWidget* frame) {
  // display and frame matter only when a window is created; an editor already open keeps the ones
  // it was made with.
  if (g_editor == nullptr) g_editor = new Editor(display, frame);
  return g_editor.data();
}

Editor* show_Text(const DisplayConfig& display, QWidget* frame, const QString& text) {
  // Clipboard and flag must be set before the window is fetched: a new Editor loads the clipboard
  // in its constructor and clears the flag, while an existing one loads it in take_Clipboard.
  QApplication::clipboard()->setText(text);
  takeClipboard = 1;
  Editor* editor = editor_Window(display, frame);
  place_Centred(editor, frame);
  editor->show();
  editor->raise();
  editor->activateWindow();
  editor->take_Clipboard();  // also when the window system does not activate it
  return editor;
}

}  // namespace kel::ui
