// The editor window: taking text from callers, files in both codes, printing to PDF, the find
// panel, fonts and the re-wrap command; and the browser's re-wrap commands.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <fstream>

#include "db/record_set.h"
#include "jcode/cp932.h"
#include "jcode/utf8.h"
#include "text/rewrap.h"
#include "text/text_file.h"
#include "ui/browser/shared_state.h"
#include "ui/editor/document_finder.h"
#include "ui/editor/editor_window.h"
#include "ui/editor/find_panel.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

// Drives the text editor window through its commands and compares the text, the changed mark and
// the written files with what is expected. A test first queues its answers in script_, then
// triggers a command that uses them up in place of real dialogs, and afterwards reads
// script_.shown or script_.messages() to see what was asked or reported. The window is one shared
// object: show() on an existing window replaces its text. The colours, takeClipboard and the
// re-wrap width live outside the window, so a test that changes the colours must put them back.
class EditorTest : public UiTest {
 protected:
  void TearDown() override {
    // The window is deleted directly because close() on a changed text would ask a question for
    // which no answer may be queued. It may already be gone when a test closed it and flushed the
    // deferred delete, hence the null check. This runs before the base class takes down the rest.
    if (Editor* editor = existing_Editor()) delete editor;
    UiTest::TearDown();
  }
  // Returns the window whether it was just made or already there, so a second call gives the same
  // pointer with the new text and a cleared changed mark.
  Editor* show(const QString& text) { return show_Text(log()->display(), frame(), text); }
  // Reads in binary mode so that CR LF and bytes without a meaning in any code are compared
  // exactly as stored. A file that cannot be opened gives an empty string, not an error.
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // An empty name gives the path of root_ itself, which the failure cases use as "a folder chosen
  // instead of a file".
  QString file(const char* name) { return QString::fromStdString((root_ / name).string()); }
};

TEST_F(EditorTest, TakingTextFromTheClipboard) {
  ASSERT_TRUE(start());
  // First creation takes the clipboard's text even without takeClipboard.
  QApplication::clipboard()->setText(QStringLiteral("前からの文字"));
  // takeClipboard is a global shared with the window code. Zero here shows that the text below
  // comes from creating the window and not from this flag.
  takeClipboard = 0;
  Editor* editor = editor_Window(log()->display(), frame());
  EXPECT_EQ(editor->text(), u"前からの文字");
  EXPECT_EQ(editor->editorChanged(), 0);
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Editer"));
  EXPECT_TRUE(editor->action("menu_mid")->isChecked());
  // Without takeClipboard an existing window keeps its text when it becomes active.
  QApplication::clipboard()->setText(QStringLiteral("別の文字"));
  // Called directly in place of a real window activation. With takeClipboard at 0 it must leave
  // the text alone, although the clipboard now holds something else.
  editor->take_Clipboard();
  EXPECT_EQ(editor->text(), u"前からの文字");
  // A second list replaces even a changed text without asking; closing then asks nothing.
  editor->text_view()->appendPlainText(QStringLiteral("追加"));
  // The changed mark is -1 for changed and 0 for unchanged, not 1 and 0, so comparisons with 1
  // would fail.
  EXPECT_EQ(editor->editorChanged(), -1);
  EXPECT_EQ(show(QStringLiteral("一覧\n二行目")), editor);
  // The list was passed with a bare LF; text() gives line breaks back as CR LF whatever form they
  // came in.
  EXPECT_EQ(editor->text(), u"一覧\r\n二行目");
  EXPECT_EQ(editor->editorChanged(), 0);
  EXPECT_EQ(takeClipboard, 0);
  EXPECT_GE(editor->x(), 0);
  editor->close();
  EXPECT_TRUE(script_.shown.empty());
}

TEST_F(EditorTest, InitialColoursStayTheViewsOwn) {
  ASSERT_TRUE(start());
  // A precondition: with a text colour of 0 the window leaves the view's palette as it is. If an
  // earlier test left another colour in the global, the comparison below would mean nothing, so
  // the test stops here.
  ASSERT_EQ(resultTextColour, 0u);  // the initial display configuration
  const QPalette plain = QPlainTextEdit().palette();
  Editor* editor = show(QStringLiteral("x"));
  EXPECT_EQ(editor->text_view()->palette().color(QPalette::Base), plain.color(QPalette::Base));
}

TEST_F(EditorTest, RoundTripsInBothCodes) {
  ASSERT_TRUE(start());
  Editor* editor = show(QString());
  struct Case {
    const char* name;
    std::u16string text;
    // The index of the chosen filter decides the code and the line ends of the file: 0 writes
    // UTF-8 with LF, 1 writes Shift JIS with CR LF. So "a\r\nb\r\n" saved with 0 is stored as
    // "a\nb\n", and opening it turns each LF into CR LF again.
    int filter;
    std::string bytes;  // what the file holds
  } const cases[] = {
      {"utf8_crlf.txt", u"①～㈱ \U0001F600\r\n二行目\r\n", 0,
       "\xe2\x91\xa0\xef\xbd\x9e\xe3\x88\xb1 \xf0\x9f\x98\x80\n\xe4\xba\x8c\xe8\xa1\x8c\xe7\x9b\xae\n"},
      {"sjis_crlf.txt", u"①～㈱ ｱ\r\n二行目", 1, "\x87\x40\x81\x60\x87\x8a \xb1\r\n\x93\xf1\x8d\x73\x96\xda"},
      {"utf8_lf.TXT", u"a\r\nb\r\n", 0, "a\nb\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor->set_text(c.text);
    script_.answer_save(SaveChoice{file(c.name), c.filter});
    editor->action("menu_save")->trigger();
    EXPECT_EQ(editor->editorChanged(), 0);
    EXPECT_EQ(read(root_ / c.name), c.bytes);
    // Replacing the text through set_text() counts as a change, which is why the new command asks
    // and needs the No queued below. The new text is then unchanged, so the open command asks
    // nothing and takes just the file name.
    editor->set_text(u"other");
    script_.answer_question(Answer::No);  // the changed text is not saved
    editor->action("menu_new")->trigger();
    script_.answer_file(file(c.name));
    editor->action("menu_open")->trigger();
    EXPECT_EQ(editor->text(), c.text);
    EXPECT_EQ(editor->editorChanged(), 0);
  }
  // An emoji cannot go into Shift JIS: nothing is written, the text and its changed mark stay.
  editor->set_text(u"絵文字 \U0001F600");
  script_.answer_save(SaveChoice{file("emoji.txt"), 1});
  editor->action("menu_save")->trigger();
  EXPECT_FALSE(fs::exists(root_ / "emoji.txt"));
  EXPECT_EQ(editor->editorChanged(), -1);
  EXPECT_NE(script_.messages().back().find(u"Shift JIS"), std::u16string::npos);
  // Shift JIS bytes without a CP932 meaning come back byte for byte.
  const std::string odd = "\x85\x40\xff\x82\xa0\r\n";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the editor opens it. A named stream in the same scope could leave the bytes in its
  // buffer.
  std::ofstream(root_ / "odd.txt", std::ios::binary) << odd;
  // The refused emoji text is still marked as changed, so opening asks first. Without this answer
  // the file name below would not be the next thing needed.
  script_.answer_question(Answer::No);
  script_.answer_file(file("odd.txt"));
  editor->action("menu_open")->trigger();
  script_.answer_save(SaveChoice{file("odd_again.txt"), 1});
  editor->action("menu_save")->trigger();
  EXPECT_EQ(read(root_ / "odd_again.txt"), odd);
  // The code of a file is told as the text model tells it: UTF-8 only when well-formed (a leading
  // byte order mark dropped, a second one kept), otherwise Shift JIS.
  struct Bytes {
    const char* what;
    // Where a hex escape is followed by a letter from a to f, the literal is split in two, as in
    // "a\xc0\xaf" "b". A hex escape takes as many hex digits as follow, so "\xafb" would be read
    // as one number too large for a char.
    std::string bytes;
  } const files[] = {
      {"byte order marks", "\xef\xbb\xbf\xef\xbb\xbfx\n"},
      {"overlong form", "a\xc0\xaf" "b"},
      {"overlong three bytes", "\xe0\x80\xafz"},
      {"surrogate", "\xed\xa0\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80"},
      {"cut at the end", "\xe3\x81"},
      {"Shift JIS", "\x82\xa0\x82\xa2\r\n"},
      {"four-byte UTF-8", "\xf0\x9f\x98\x80"},
  };
  // No question is queued in this loop: the text was just saved or opened, so it is unchanged each
  // time the open command runs.
  for (const Bytes& f : files) {
    SCOPED_TRACE(f.what);
    std::ofstream(root_ / "code.txt", std::ios::binary | std::ios::trunc) << f.bytes;
    script_.answer_file(file("code.txt"));
    editor->action("menu_open")->trigger();
    EXPECT_EQ(editor->text(), to_crlf(decode_TextFile(f.bytes)));
  }
  // The loop compares the editor with the decoder, so an error in the decoder would show on both
  // sides. This line pins one result to a written value: of two marks the second stays as U+FEFF,
  // and LF becomes CR LF.
  EXPECT_EQ(to_crlf(decode_TextFile(files[0].bytes)), u"\uFEFFx\r\n");
}

TEST_F(EditorTest, FailuresAndCancelsLeaveTheText) {
  ASSERT_TRUE(start());
  Editor* editor = show(QStringLiteral("大事な文字"));
  struct Case {
    const char* what;
    std::function<void()> run;
    // True when the case must add exactly one message. Cancelling a dialog is silent, while a file
    // that cannot be read or written is reported.
    bool message;
  } const cases[] = {
      {"open cancelled",
       [&] {
         script_.answer_file(std::nullopt);
         editor->menu_open_Click();
       },
       false},
      {"open missing file",
       [&] {
         script_.answer_file(file("missing.txt"));
         editor->menu_open_Click();
       },
       true},
      {"open a folder",
       [&] {
         script_.answer_file(file(""));
         editor->menu_open_Click();
       },
       true},
      {"save cancelled",
       [&] {
         script_.answer_save(std::nullopt);
         editor->menu_save_Click();
       },
       false},
      {"save unwritable",
       [&] {
         // The parent folders do not exist, so the file cannot be created. The save must report
         // this and not create the folders quietly.
         script_.answer_save(SaveChoice{file("no/such/dir/a.txt"), 0});
         editor->menu_save_Click();
       },
       true},
      {"print cancelled",
       [&] {
         script_.answer_print(std::nullopt);
         editor->menu_print_Click();
       },
       false},
      {"font cancelled",
       [&] {
         script_.answer_font(std::nullopt);
         editor->font_menu(0);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Messages pile up over the cases, so each case is measured against the count before it and
    // not against a fixed total.
    const std::size_t shown = script_.messages().size();
    const QFont font = editor->text_view()->font();
    c.run();
    EXPECT_EQ(editor->text(), u"大事な文字");
    EXPECT_EQ(editor->text_view()->font(), font);
    EXPECT_EQ(script_.messages().size(), shown + (c.message ? 1 : 0));
  }
  // The cancelled font dialog still moved the check mark.
  EXPECT_TRUE(editor->action("menu_font")->isChecked());
  EXPECT_FALSE(editor->action("menu_mid")->isChecked());
  // The argument picks the size entry: 0 opens the font dialog, 1 is the large size of 14 points.
  // Choosing 1 asks nothing and moves the check mark off the font entry.
  editor->font_menu(1);
  EXPECT_EQ(editor->text_view()->font().pointSize(), 14);
  EXPECT_TRUE(editor->action("menu_large")->isChecked());
  EXPECT_FALSE(editor->action("menu_font")->isChecked());
}

TEST_F(EditorTest, ChangedTextIsOfferedForSavingBeforeOpening) {
  ASSERT_TRUE(start());
  Editor* editor = show(QStringLiteral("x"));
  editor->text_view()->appendPlainText(QStringLiteral("y"));
  script_.answer_question(Answer::Yes);
  script_.answer_save(SaveChoice{file("saved.txt"), 0});
  script_.answer_file(std::nullopt);
  editor->action("menu_open")->trigger();
  // Three dialogs in a fixed order: the question about the changed text, the save dialog because
  // the answer was Yes, then the open dialog. Saving must come before choosing a file, as opening
  // replaces the text.
  ASSERT_EQ(script_.shown.size(), 3u);
  EXPECT_EQ(script_.shown[0].text, u"データーが変更されています。登録しますか？");
  EXPECT_EQ(script_.shown[1].kind, DialogKind::SaveFile);
  EXPECT_EQ(script_.shown[2].kind, DialogKind::OpenFile);
  // appendPlainText() starts a new paragraph, so "x" and "y" are two lines. Filter 0 writes LF
  // between them and adds no line break after the last one.
  EXPECT_EQ(read(root_ / "saved.txt"), "x\ny");
  // Closing a changed window asks.
  editor->text_view()->appendPlainText(QStringLiteral("z"));
  script_.answer_question(Answer::No);
  editor->close();
  EXPECT_EQ(script_.shown.back().text, u"データーが変更されています。登録しますか？");
}

TEST_F(EditorTest, EveryCancelledPathKeepsTheChangedMark) {
  ASSERT_TRUE(start());
  struct Case {
    const char* what;
    // Fills the queue in the order in which the open command uses the answers. A wrong order or
    // number shows up either in the dialogs or in the pending() check at the end.
    std::function<void()> answer;  // the answers to 開く's question and dialogs
  } const cases[] = {
      {"yes, save cancelled, open cancelled",
       [&] {
         script_.answer_question(Answer::Yes);
         script_.answer_save(std::nullopt);
         script_.answer_file(std::nullopt);
       }},
      {"yes, save not written, open cancelled",
       [&] {
         script_.answer_question(Answer::Yes);
         script_.answer_save(SaveChoice{file("no/such/dir/a.txt"), 0});
         script_.answer_file(std::nullopt);
       }},
      {"no, open cancelled",
       [&] {
         script_.answer_question(Answer::No);
         script_.answer_file(std::nullopt);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous round destroyed its window, so this creates a new one and no state carries over
    // from case to case.
    Editor* editor = show(QStringLiteral("元の文字"));
    type_text(editor->text_view(), QStringLiteral("追加"));
    ASSERT_EQ(editor->editorChanged(), -1);
    c.answer();
    editor->action("menu_open")->trigger();
    EXPECT_EQ(editor->editorChanged(), -1);
    EXPECT_NE(editor->text().find(u"追加"), std::u16string::npos);
    // Closing still offers the unsaved text for saving.
    script_.shown.clear();
    script_.answer_question(Answer::No);
    editor->close();
    ASSERT_EQ(script_.shown.size(), 1u);
    EXPECT_EQ(script_.shown[0].text, u"データーが変更されています。登録しますか？");
    // Closing leaves the window's deletion queued as a deferred delete event. Sending it here
    // destroys the window now; otherwise existing_Editor() would still find it and the next round
    // would reuse it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(existing_Editor(), nullptr);
  }
  // Each queued answer was used up, so none of the paths skipped a dialog that it should have
  // shown.
  EXPECT_EQ(script_.pending(), 0u);
}

TEST_F(EditorTest, ResultTextColourAppliesWhateverTheBackground) {
  ASSERT_TRUE(start());
  const QPalette plain = QPlainTextEdit().palette();
  // The low byte is red and the third byte is blue, the reverse of the usual RGB order: 0x0000FF
  // becomes QColor(255, 0, 0) and 0x800000 becomes QColor(0, 0, 0x80).
  const std::uint32_t red = 0x0000FF, navy = 0x800000;  // 0x00BBGGRR
  // The text colour is the switch for both. With text 0 the view keeps its own colours even when a
  // background is set, as in {navy, 0}. With a text colour set, a background of 0 leaves just the
  // base colour plain.
  struct Case {
    std::uint32_t back, text;
    QColor base, foreground;
  } const cases[] = {
      {0, red, plain.color(QPalette::Base), QColor(255, 0, 0)},
      {navy, red, QColor(0, 0, 0x80), QColor(255, 0, 0)},
      {navy, 0, plain.color(QPalette::Base), plain.color(QPalette::Text)},
      {0, 0, plain.color(QPalette::Base), plain.color(QPalette::Text)},
  };
  // The colours are globals that other tests expect at their initial values. The loop uses EXPECT
  // and not ASSERT, so a failed comparison still reaches the lines that restore them.
  const std::uint32_t saved_back = resultBackColour, saved_text = resultTextColour;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.back << " " << c.text);
    resultBackColour = c.back;
    resultTextColour = c.text;
    // Creating the window applies the colours, so they are set before this line, and the window is
    // deleted at the end of each round to make the next one read them again.
    Editor* editor = editor_Window(log()->display(), frame());
    EXPECT_EQ(editor->text_view()->palette().color(QPalette::Base), c.base);
    EXPECT_EQ(editor->text_view()->palette().color(QPalette::Text), c.foreground);
    editor->font_menu(3);  // 少 re-colours the text
    EXPECT_EQ(editor->text_view()->palette().color(QPalette::Text), c.foreground);
    delete editor;
  }
  resultBackColour = saved_back;
  resultTextColour = saved_text;
}

TEST_F(EditorTest, PrintsToAPdfFile) {
  ASSERT_TRUE(start());
  Editor* editor = show(QStringLiteral("印刷の試験\nページ"));
  script_.answer_print(file("out.pdf"));
  editor->action("menu_print")->trigger();
  const std::string pdf = read(root_ / "out.pdf");
  ASSERT_GT(pdf.size(), 500u);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_TRUE(script_.messages().empty());
}

TEST_F(EditorTest, FindPanelRules) {
  ASSERT_TRUE(start());
  Editor* editor = show(QStringLiteral("abc ABC aBc"));
  editor->resize(800, 500);
  editor->action("menu_kensaku")->trigger();
  FindPanel* panel = editor->find_panel();
  ASSERT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(0, 0, 0x80));
  EXPECT_EQ(panel->palette().color(QPalette::WindowText), QColor(Qt::white));
  // The end of the search is fixed when the panel opens: "abc ABC aBc" has 11 characters.
  EXPECT_EQ(editor->find_end(), 11);
  panel->textken()->setText(QStringLiteral("abc"));
  auto selection = [&] {
    const QTextCursor c = editor->text_view()->textCursor();
    return std::pair{c.selectionStart(), c.selectionEnd()};
  };
  // Next starts one character on (as the Right arrow moves the caret): the match at 0 is passed.
  QTest::mouseClick(panel->next_button(), Qt::LeftButton);
  EXPECT_EQ(selection(), (std::pair{4, 7}));  // not case-sensitive
  panel->next_button()->click();
  EXPECT_EQ(selection(), (std::pair{8, 11}));
  EXPECT_TRUE(script_.messages().empty());
  // The last match is already selected, so both clicks find nothing further and each one shows its
  // own message. The search does not wrap round to the start.
  panel->next_button()->click();
  panel->next_button()->click();
  ASSERT_EQ(script_.messages().size(), 2u);
  EXPECT_EQ(script_.messages()[1], u"検索が終了しました。");
  EXPECT_EQ(script_.shown.back().icon, MessageIcon::Exclamation);
  panel->top_button()->click();
  EXPECT_EQ(selection(), (std::pair{0, 3}));
  EXPECT_EQ(editor->findMode(), 0);
  // Text added after opening lies behind the end position until the panel is opened again.
  editor->text_view()->appendPlainText(QStringLiteral("abc"));
  editor->text_view()->moveCursor(QTextCursor::Start);
  // The document is now 15 characters long but the end is still 11. From the start the clicks
  // reach 4 to 7, then 8 to 11; the third would need 12 to 15, which lies behind the end, and
  // gives the third message.
  for (int i = 0; i < 3; ++i) panel->next_button()->click();
  EXPECT_EQ(script_.messages().size(), 3u);
  editor->action("menu_kensaku")->trigger();
  EXPECT_EQ(editor->find_end(), 15);
  panel->next_button()->click();
  EXPECT_EQ(selection(), (std::pair{12, 15}));
  // Dragging moves the panel inside the window.
  const QPoint before = panel->pos();
  QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(5, 5));
  // The move is built by hand so that the left button is given as held during it, as in a real
  // drag. Going from (5, 5) to (45, 25) must shift the panel by (40, 20).
  QMouseEvent move(QEvent::MouseMove, QPointF(45, 25), panel->mapToGlobal(QPointF(45, 25)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(panel, &move);
  QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(45, 25));
  EXPECT_EQ(panel->pos(), before + QPoint(40, 20));
  // キャンセル hides the panel.
  panel->cancel_button()->click();
  EXPECT_FALSE(panel->isVisible());
}

TEST_F(EditorTest, RewrapCommandRemembersItsWidthForTheRun) {
  ASSERT_TRUE(start());
  Editor* editor = show(QStringLiteral("あいうえおかきくけこ"));
  script_.answer_input(u"4");
  script_.answer_question(Answer::Yes);
  editor->action("menu_mojisu")->trigger();
  // Ten full-width characters at a width of 4 give lines of 4, 4 and 2; each full-width character
  // counts as one, not two.
  EXPECT_EQ(editor->text(), u"あいうえ\r\nおかきく\r\nけこ");
  EXPECT_EQ(editor->editorChanged(), -1);
  EXPECT_EQ(editor->action("menu_mojisu")->shortcut(), QKeySequence("Ctrl+M"));
  script_.answer_question(Answer::No);
  editor->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Editor::rewrap_width(), 4);  // outlives the window
}

TEST_F(EditorTest, BrowserRewrapsTheCurrentBodyAndAllBodies) {
  fs::create_directories(data_dir());
  const fs::path data = data_file("受信箱.mdb");
  add_mails(data, japanese_mails());
  ASSERT_TRUE(start());
  log()->dbopen(utf8::to_utf16(data.string()));
  ASSERT_TRUE(log()->data_file_open());
  // The ID is read before anything moves, because navigate() below makes another record current
  // while the check is about this one.
  const std::int64_t id = log()->bound_view()->value(u"ID").integer();
  const std::u16string old_body = stored_text(data, id, "内容");
  script_.answer_input(u"5");
  script_.answer_question(Answer::Yes);
  log()->action("menu_mojisu_cut")->trigger();
  // A state of 1 means the re-wrapped body is still a pending edit in the view. The data file gets
  // it when the current record changes.
  EXPECT_EQ(log()->body_edit_state(), 1);
  log()->navigate(1);  // the view moves: the body edit is stored
  // The command for one body matches a last argument of 3, the command for all bodies below
  // matches 0. The two are not interchangeable when the expected text is worked out.
  EXPECT_EQ(stored_text(data, id, "内容"), mojisuu_henkan_sub(old_body, 5, 3));

  std::vector<std::u16string> before;
  // Read after the first command has been stored, so the record already wrapped at 5 goes into the
  // second run in that form, and the expected text is worked out from it.
  for (std::int64_t i = 1; i <= 5; ++i) before.push_back(stored_text(data, i, "内容"));
  script_.answer_input(u"6");
  script_.answer_question(Answer::Yes);
  log()->action("menu_mojisu_all")->trigger();
  EXPECT_EQ(script_.shown.back().text, u"5 件のデータを 6 で改行します。よろしいですか？");
  for (std::int64_t i = 1; i <= 5; ++i)
    EXPECT_EQ(stored_text(data, i, "内容"), mojisuu_henkan_sub(before[i - 1], 6, 0));
  EXPECT_TRUE(log()->action("menu_mojisu_all")->isEnabled());
}

TEST_F(EditorTest, ReadMeShowsTheProgramsText) {
  // The file must lie in the program's home folder before the command runs, since the command
  // shows what it finds there.
  fs::copy_file(KEL_README_SOURCE, home_dir() / "ReadMe.txt");
  ASSERT_TRUE(start());
  log()->action("menu_readme")->trigger();
  Editor* editor = existing_Editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("ReadMe.txt"));
  const QString text = QString::fromStdU16String(editor->text());
  // Menu names as the menus show them (no "&" of an access key), and how to import mbox files and
  // maildir folders on the desktop and on the command line.
  EXPECT_FALSE(text.contains(QLatin1Char('&')));
  struct Named {
    const char* item;     // the menu item, empty for a text of the command line
    const char* written;  // as the ReadMe writes it
  } const names[] = {
      {"menu_log", "「ＬＯＧ作成(L)」"},
      {"menu_option", "「オプション(O)」"},
      {"menu_log_mbox", "「ＬＯＧ作成（mbox ファイル）」"},
      {"menu_log_maildir", "「ＬＯＧ作成（maildir フォルダ）」"},
      {"", "kelkel-cli import --mbox FILE"},
      {"", "kelkel-cli import --maildir DIR"},
  };
  for (const Named& n : names) {
    SCOPED_TRACE(n.written);
    QString written = QString::fromUtf8(n.written);
    EXPECT_TRUE(text.contains(written));
    // Command line texts have no menu item to compare with; finding them in the ReadMe is enough.
    if (*n.item == '\0') continue;
    QString shown = log()->action(QString::fromLatin1(n.item))->text();
    shown.remove(QLatin1Char('&'));
    written.remove(QStringLiteral("「")).remove(QStringLiteral("」"));
    // The menu caption may go on after the name, so the name as written, without its brackets,
    // needs to match just the beginning.
    EXPECT_TRUE(shown.startsWith(written)) << shown.toStdString();
  }
  EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("ReadMe")));
  EXPECT_EQ(editor->editorChanged(), 0);
  QApplication::processEvents();
  // The events are processed first so that the picture shows the window laid out and painted.
  // QPixmap does not create folders, so the screenshot folder must exist already.
  const QPixmap shot = editor->grab();
  EXPECT_TRUE(shot.save(QStringLiteral(KEL_SCREENSHOT_DIR "/kelkel_editor_readme.png"), "PNG"));
}

TEST_F(EditorTest, TheFileDialogShowsTheTextFilterAndListsTextFilesInAnyCase) {
  ASSERT_TRUE(start());
  const fs::path folder = root_ / "files";
  fs::create_directories(folder);
  for (const char* name : {"a.txt", "B.TXT", "c.Txt", "d.log"}) std::ofstream(folder / name) << "x";
  Editor* editor = show(QStringLiteral("元の文字"));
  struct Case {
    const char* command;
    std::function<void()> run;
    QStringList filters;
  } const cases[] = {
      {"開く", [&] { editor->menu_open_Click(); }, {QStringLiteral("ﾃｷｽﾄ (*.Txt)")}},
      {"保存",
       [&] { editor->menu_save_Click(); },
       {QStringLiteral("ﾃｷｽﾄ (*.Txt)"), QStringLiteral("ﾃｷｽﾄ Shift JIS CR LF (*.Txt)")}},
  };
  // Without a script the commands open real modal dialogs that wait for a user. Each run below
  // therefore needs something to close its dialog.
  Dialogs::set_script(nullptr);  // the real dialogs
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    QStringList offered, listed;
    QString shown_filter;
    bool seen = false;
    // The timer is started before the command and fires inside the dialog's own event loop, while
    // run() is still blocked. That is also why the captured locals are still alive when it runs.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      // An ASSERT inside the lambda leaves the lambda and not the test, so this flag tells the
      // code after run() whether the dialog was really reached.
      seen = true;
      offered = dialog->nameFilters();
      if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        shown_filter = types->currentText();
      auto* files = dialog->findChild<QListView*>(QStringLiteral("listView"));
      auto* model = dialog->findChild<QFileSystemModel*>();
      ASSERT_NE(files, nullptr);
      ASSERT_NE(model, nullptr);
      // The spy is connected before the folder is changed, so a quick load is not missed. The wait
      // is needed just when the signal has not come yet.
      QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
      dialog->setDirectory(QString::fromStdString(folder.string()));
      if (loaded.isEmpty()) loaded.wait(5000);
      QTest::qWait(50);  // the rows of the loaded folder reach the view
      const QModelIndex root = files->rootIndex();
      for (int row = 0; row < files->model()->rowCount(root); ++row) {
        const QModelIndex item = files->model()->index(row, 0, root);
        // A file that does not match the filter can stay in the model as a disabled row, so the
        // flag is checked and not merely the presence of the row.
        if (files->model()->flags(item) & Qt::ItemIsEnabled) listed << item.data().toString();
      }
      dialog->reject();
    });
    c.run();
    ASSERT_TRUE(seen);
    EXPECT_EQ(offered.join(u'|').toStdString(), c.filters.join(u'|').toStdString());
    EXPECT_EQ(shown_filter.toStdString(), "ﾃｷｽﾄ (*.Txt)");
    listed.sort();
    // The sort is by character code, which puts capitals first: "B.TXT" comes before "a.txt". The
    // file d.log must be missing.
    EXPECT_EQ(listed.join(u' ').toStdString(), "B.TXT a.txt c.Txt");
  }
  // The fixture's script is put back before the test ends, so that later dialogs are answered from
  // the queue again and do not wait for a user.
  Dialogs::set_script(&script_);
  // Both dialogs were cancelled: the text is as it was.
  EXPECT_EQ(editor->text(), u"元の文字");
}

TEST_F(EditorTest, ALongListShowsAtOnceAndLoadsTheRestBetweenEvents) {
  ASSERT_TRUE(start());
  // About 450,000 characters in lines of a result list, a surrogate pair on every line, and the
  // term to find only in the last record.
  std::u16string list;
  for (int i = 0; list.size() < 450'000; ++i)
    list += u"件　名：会議の日程について \U0001F4E7 No." + utf8::to_utf16(std::to_string(i)) + u"\r\n";
  list += u"件　名：最終確認\r\n" + std::u16string(65, u'-');
  // The document counts a line break as one character while the list holds CR LF, so the CRs are
  // taken off. Positions and lengths below are in the document's count.
  const int length = static_cast<int>(list.size()) - static_cast<int>(std::count(list.begin(), list.end(), u'\r'));

  Editor* editor = show(QString::fromStdU16String(list));
  QPlainTextEdit* view = editor->text_view();
  ASSERT_TRUE(editor->loading());  // the first lines are in, the rest follows
  EXPECT_LT(view->document()->characterCount(), length / 2);
  EXPECT_EQ(editor->editorChanged(), 0);
  // The find panel opened meanwhile takes the whole text's length as its end.
  editor->action("menu_kensaku")->trigger();
  EXPECT_EQ(editor->find_end(), length);
  // Each round lets the editor add more text between events. The limit of 1000 rounds turns a load
  // that never ends into a failure and not a hang.
  for (int i = 0; i < 1000 && editor->loading(); ++i) QApplication::processEvents();
  ASSERT_FALSE(editor->loading());
  // QTextDocument counts one closing paragraph separator more than the text holds, hence the + 1.
  EXPECT_EQ(view->document()->characterCount(), length + 1);
  EXPECT_EQ(editor->editorChanged(), 0);  // loading is no change
  EXPECT_FALSE(view->document()->isUndoAvailable());
  EXPECT_TRUE(view->document()->isUndoRedoEnabled());
  EXPECT_EQ(editor->text(), list);
  editor->find_panel()->textken()->setText(QStringLiteral("最終確認"));
  editor->find_panel()->top_button()->click();
  EXPECT_EQ(view->textCursor().selectedText(), QStringLiteral("最終確認"));
  // Counted back from the end: 65 dashes, 1 line break and the 4 characters of the term itself.
  EXPECT_EQ(view->textCursor().selectionStart(), length - 65 - 1 - 4);
  // An edit is seen by the next find, and is undone as one.
  view->moveCursor(QTextCursor::Start);
  view->insertPlainText(QStringLiteral("最終確認"));
  EXPECT_EQ(editor->editorChanged(), -1);
  editor->find_panel()->top_button()->click();
  EXPECT_EQ(view->textCursor().selectionStart(), 0);
  view->undo();
  EXPECT_EQ(editor->text(), list);

  // A command that needs the whole text adds the rest at once; a new list replaces one still
  // loading.
  show(QString::fromStdU16String(list));
  ASSERT_TRUE(editor->loading());
  show(QString::fromStdU16String(u"短い一覧\r\n" + list));
  // text() needs the whole text and so finishes the loading. The check that loading() is false
  // must therefore come after this line.
  EXPECT_EQ(editor->text(), u"短い一覧\r\n" + list);
  EXPECT_FALSE(editor->loading());
}

// The find panel's matching agrees with the document's own find on every case.
TEST(DocumentFinderTest, MatchesAsTheDocumentsOwnFind) {
  QTextDocument document;
  // Positions count UTF-16 units, line breaks included: the full-width letters start at 8, "Ärger"
  // at 12, "ärger" at 18 and the no-break space is at 23. The emoji takes 35 and 36, which puts
  // "ok" at 38.
  document.setPlainText(QStringLiteral("abc ABC ａｂｃ\nÄrger ärger\u00a0x\nline end\n\U0001F600 ok"));
  DocumentFinder finder(&document);
  struct Case {
    const char* what;
    QString needle;
    int from;
    int expected;  // start of the match, -1: none
  } const cases[] = {
      {"not case-sensitive", QStringLiteral("aBc"), 1, 4},
      {"full-width letters in any case", QStringLiteral("ＡＢＣ"), 0, 8},
      {"non-ASCII letters in any case", QStringLiteral("ÄRGER"), 13, 18},
      {"a no-break space reads as a space", QStringLiteral("r x"), 13, 22},
      {"no match across a line end", QStringLiteral("x\nline"), 0, -1},
      {"no match across a line end (separator)", QStringLiteral("x\u2029line"), 0, -1},
      {"behind a surrogate pair", QStringLiteral("OK"), 0, 38},
      {"full-width letters are not ASCII letters", QStringLiteral("abc"), 5, -1},
      {"none after the last", QStringLiteral("abc"), 9, -1},
      {"empty needle", QString(), 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QTextCursor own = document.find(c.needle, c.from);
    const QTextCursor found = finder.find(c.needle, c.from);
    // Both results are held against the written position and not just against each other, so a
    // change in Qt's own find would show up as well as one in the finder.
    EXPECT_EQ(found.isNull() ? -1 : found.selectionStart(), c.expected);
    EXPECT_EQ(own.isNull() ? -1 : own.selectionStart(), c.expected);
    if (!found.isNull()) {
      EXPECT_EQ(found.selectedText().size(), c.needle.size());
    }
  }
  // The end limit: a match must end at it or before.
  EXPECT_EQ(finder.find(QStringLiteral("abc"), 0, 3).selectionStart(), 0);
  // From 1 the next match covers 4 to 7. It starts before the limit of 6 but ends behind it, so it
  // does not count.
  EXPECT_TRUE(finder.find(QStringLiteral("abc"), 1, 6).isNull());
  // A changed document is searched anew.
  QTextCursor(&document).insertText(QStringLiteral("ok "));
  // The finder is not told of the insertion. A stale copy of the text would give the old "ok" at
  // 38; the new one is at 0.
  EXPECT_EQ(finder.find(QStringLiteral("ok"), 0).selectionStart(), 0);
}

}  // namespace
}  // namespace kel::ui::test
