// Start-up, activation and shut-down of the desktop program over real program homes.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <csignal>
#include <fstream>

#include "app/settings_files.h"
#include "app/store/settings_store.h"
#include "db/messages.h"
#include "jcode/utf8.h"
#include "ui/browser/data_tree.h"
#include "ui/browser/open_data_panel.h"
#include "ui/browser/twips.h"
#include "ui/frame/session_end.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

// Runs the whole program from start() to stop() on a temporary program home and checks what each
// phase leaves behind: messages, windows, menus, the data tree and the saved files. Tests that
// need special settings or data files write them before start(), because start-up reads them. What
// is needed from the running windows is read before stop(). The saved kelkel.ini is then read by
// text_lines, which works on raw bytes and counts a line only when CR LF ends it, so a tail
// without that ending is dropped.
std::vector<std::string> text_lines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(all.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Settings keep their paths in UTF-16 while fs::path::string() gives bytes, so both sides are
// compared as UTF-8.
std::string u8(std::u16string_view text) { return utf8::from_utf16(text); }

using StartupTest = UiTest;

// Kel.org is removed before start(), which then has to fail with this one message.
TEST_F(StartupTest, WithoutTheTemplateTheProgramEndsAfterItsMessageAndSavesNothing) {
  fs::remove(home_dir() / "Kel.org");
  EXPECT_FALSE(start());
  const std::vector<std::u16string> messages = script_.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], std::u16string(db::kTemplateMissingMessage));
  // The message is four lines, each followed by a carriage return.
  EXPECT_EQ(std::count(messages[0].begin(), messages[0].end(), u'\r'), 4);
  // The frame is destroyed before the files are looked for, so anything saved during its
  // destruction would be noticed too.
  frame_.reset();
  EXPECT_FALSE(fs::exists(home_dir() / "kelkel.ini"));
  EXPECT_FALSE(fs::exists(home_dir() / "kelkel2.ini"));
  EXPECT_FALSE(fs::exists(config_dir() / "kelkel" / "store.ini"));
}

// Nothing is prepared here: the folders and Kel.mdb must come from start-up itself, without any
// dialog. The new file has no records, hence the count 0/0.
TEST_F(StartupTest, FirstRunMakesTheFoldersAndOpensTheDefaultDataFile) {
  ASSERT_TRUE(start());
  EXPECT_TRUE(script_.shown.empty());
  EXPECT_TRUE(fs::is_directory(data_dir()));
  EXPECT_TRUE(fs::is_directory(transfer_dir()));
  EXPECT_TRUE(fs::exists(data_file("Kel.mdb")));
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ Kel ] "));
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("0/0"));
  EXPECT_FALSE(log()->open_panel()->isVisible());
  EXPECT_EQ(log()->database_name().toStdString(), data_file("Kel.mdb").string());

  // The tree: the data folder as stored and the default file, selected.
  QTreeWidget* tree = log()->tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), data_dir().string() + "/");
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("Kel"));
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)->child(0));
  // The first file below the folder row has the number 1. The stale-tree test expects 1 again,
  // because Kel still comes first there.
  EXPECT_EQ(log()->tree_current(), 1);
}

// Compares toolbar and menus with literal tables, so a button that is added, moved or renamed has
// to be changed here as well. An empty key in the table stands for a separator.
TEST_F(StartupTest, ToolbarAndMenusStartAsTheTablesSay) {
  ASSERT_TRUE(start());
  QToolBar* toolbar = log()->toolbar();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->objectName(), QStringLiteral("Toolbar1"));
  EXPECT_EQ(toolbar->parent(), frame());

  // Buttons in order with separators, their tool tips.
  const std::vector<std::pair<const char*, const char*>> expected = {{"", ""},
                                                                     {"start", "Ｌｏｇ作成"},
                                                                     {"", ""},
                                                                     {"serchw", "検索"},
                                                                     {"clear", "検索リセット"},
                                                                     {"dsp", "一覧表示"},
                                                                     {"", ""},
                                                                     {"delall", "全削除"},
                                                                     {"del", "削除"},
                                                                     {"new", "新規データ"},
                                                                     {"", ""},
                                                                     {"copy", "データーのコピー"},
                                                                     {"past", "データーの貼り付け"},
                                                                     {"", ""},
                                                                     {"sdown", "昇順で並べ替え"},
                                                                     {"kdown", "降順で並べ替え"},
                                                                     {"", ""},
                                                                     {"folder", "フォルダ一覧表示切替"},
                                                                     {"list", "データシート表示切替"},
                                                                     {"", ""},
                                                                     {"big", "フォント 大"},
                                                                     {"midle", "フォント 中"},
                                                                     {"small", "フォント 小"},
                                                                     {"", ""},
                                                                     {"full", "全画面表示"},
                                                                     {"", ""},
                                                                     {"ver", "バージョン"},
                                                                     {"home", "サポートページ"},
                                                                     {"etc", "オプション"},
                                                                     {"", ""}};
  const QList<QAction*> buttons = toolbar->actions();
  // Fatal on purpose: the loop indexes buttons by the table's positions and would run past the end
  // of a shorter toolbar.
  ASSERT_EQ(buttons.size(), static_cast<int>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    if (*expected[i].first == '\0') {
      EXPECT_TRUE(buttons[i]->isSeparator());
    } else {
      EXPECT_EQ(buttons[i]->property("key").toString(), QString::fromLatin1(expected[i].first));
      EXPECT_EQ(buttons[i]->toolTip(), QString::fromUtf8(expected[i].second));
      EXPECT_FALSE(buttons[i]->icon().isNull());
    }
  }
  // Pressed at start: sdown, folder and midle; "past" hidden.
  for (const char* key : {"sdown", "folder", "midle"}) EXPECT_TRUE(log()->toolbar_button(key)->isChecked()) << key;
  for (const char* key : {"kdown", "list", "big", "small", "full"})
    EXPECT_FALSE(log()->toolbar_button(key)->isChecked()) << key;
  EXPECT_FALSE(log()->toolbar_button("past")->isVisible());

  // Menus in order; "Browse(&B)" exists but is never shown.
  QStringList titles;
  // The menu bar still holds the hidden menu, so invisible entries are skipped before the titles
  // are compared.
  for (QAction* menu : frame()->menuBar()->actions()) {
    if (menu->isVisible()) titles << menu->text();
  }
  // The access letter of the second title is a full-width Ｅ, unlike the others; the comparison is
  // exact, so it must stay that way here.
  EXPECT_EQ(titles, (QStringList{"ファイル(&F)", "編集(&Ｅ)", "表示(&V)", "ユーティリティ(&U)", "その他(&O)"}));
  for (const char* item : {"menu_sort_ase", "menu_folder", "menu_mid"})
    EXPECT_TRUE(log()->action(item)->isChecked()) << item;
  for (const char* item : {"menu_sort_des", "menu_list", "menu_large", "menu_small", "menu_font", "menu_full"})
    EXPECT_FALSE(log()->action(item)->isChecked()) << item;
  EXPECT_FALSE(log()->action("menu_f_line")->isVisible());
  // Shortcuts.
  EXPECT_EQ(log()->action("menu_new")->shortcut(), QKeySequence("Ctrl+N"));
  EXPECT_EQ(log()->action("menu_open")->shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_EQ(log()->action("menu_list")->shortcut(), QKeySequence("Ctrl+L"));
  EXPECT_EQ(log()->action("menu_folder")->shortcut(), QKeySequence("Ctrl+K"));
  EXPECT_EQ(log()->action("menu_kenskau")->shortcut(), QKeySequence("Ctrl+F"));
  EXPECT_EQ(log()->action("menu_mojisu")->shortcut(), QKeySequence("Ctrl+M"));
  EXPECT_EQ(log()->action("menu_full")->shortcut(), QKeySequence("F11"));
  // The commands of later windows are present but disabled.
  for (const char* item : {"menu_past"}) {
    ASSERT_NE(log()->action(item), nullptr) << item;
    EXPECT_FALSE(log()->action(item)->isEnabled()) << item;
  }
  for (const char* item : {"menu_new", "menu_open", "menu_end", "menu_log", "menu_list", "menu_folder", "menu_font",
                           "menu_large", "menu_mid", "menu_small", "menu_sort_ase", "menu_sort_des", "menu_full",
                           "menu_cnv", "menu_ver", "menu_saport", "menu_readme", "menu_mojisu", "menu_mojisu_cut",
                           "menu_mojisu_all", "menu_mojisu_all_cut", "menu_kenskau", "menu_dsp", "menu_serch_cls",
                           "menu_copy", "menu_date", "menu_new_rec", "menu_del_all", "menu_del_rec", "menu_datCOMP",
                           "menu_datRECOV", "menu_option"})
    EXPECT_TRUE(log()->action(item)->isEnabled()) << item;
}

// One start-up with an unusable transfer folder, data folder or both, and the message expected for
// it.
struct FolderCase {
  const char* name;
  bool bad_transfer;
  bool bad_data;
  const char16_t* message;
};

class FolderMessageTest : public UiTest, public ::testing::WithParamInterface<FolderCase> {};

// The bad path goes into the settings store before start(), which must report it and still
// succeed.
TEST_P(FolderMessageTest, AFolderThatCannotBeMadeIsReportedAndStartUpGoesOn) {
  const FolderCase& c = GetParam();
  AppSettings settings = default_AppSettings(program_home_at(utf8::to_utf16(home_dir().string())));
  // Two levels above the folder are missing as well. Start-up must not create them, which the last
  // check confirms by looking for the topmost one.
  const std::u16string bad = utf8::to_utf16((root_ / "missing" / "parent" / "folder").string()) + u"/";
  if (c.bad_transfer) settings.TensouHld = bad;
  if (c.bad_data) settings.DataHld = bad;
  ASSERT_TRUE(write_SettingsStore(settings));

  ASSERT_TRUE(start());
  // Only the first message is compared, and the number of messages is left open.
  ASSERT_FALSE(script_.messages().empty());
  EXPECT_EQ(script_.messages()[0], std::u16string(c.message));
  EXPECT_FALSE(fs::exists(root_ / "missing"));
}

// With both folders bad there is still one message: the two names are joined without a separator,
// transfer first, before the common ending. The name field becomes the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(
    Folders, FolderMessageTest,
    ::testing::Values(FolderCase{"transfer", true, false, u"転送ホルダ のドライブが存在しません。確認してください。"},
                      FolderCase{"data", false, true, u"データホルダ のドライブが存在しません。確認してください。"},
                      FolderCase{"both", true, true,
                                 u"転送ホルダデータホルダ のドライブが存在しません。確認してください。"}),
    [](const auto& info) { return std::string(info.param.name); });

// An unusable default file does not stop start-up: there is one message, no open data file, and a
// count text of "/" instead of "0/0".
TEST_F(StartupTest, WithoutADataFileEachActivationShowsTheOpenDataPanel) {
  // The default data file is not a database: it is refused once and the browser starts without one.
  fs::create_directories(data_dir());
  std::ofstream(data_file("Kel.mdb")) << "not a database";
  ASSERT_TRUE(start());
  ASSERT_EQ(script_.messages().size(), 1u);
  EXPECT_EQ(script_.messages()[0], db::cannot_open_message(utf8::to_utf16(data_file("Kel.mdb").string())));
  EXPECT_FALSE(log()->data_file_open());
  EXPECT_TRUE(log()->open_panel()->isVisible());
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("/"));

  // Hiding the panel by hand does not last: as long as no data file is open, the next activation
  // shows it again.
  log()->open_panel()->hide();
  log()->activate();
  EXPECT_TRUE(log()->open_panel()->isVisible());
}

// The new file appears in the folder while the program runs. Activation alone keeps the one entry;
// after mark_TreeStale() the next activation reads the folder again and finds two.
TEST_F(StartupTest, AStaleTreeIsRebuiltAtTheNextActivation) {
  ASSERT_TRUE(start());
  add_mails(data_file("later.mdb"), {});
  log()->activate();
  EXPECT_EQ(log()->tree()->topLevelItem(0)->childCount(), 1);  // not stale: kept
  log()->mark_TreeStale();
  log()->activate();
  ASSERT_EQ(log()->tree()->topLevelItem(0)->childCount(), 2);
  EXPECT_EQ(log()->tree()->topLevelItem(0)->child(0)->text(0), QStringLiteral("Kel"));
  EXPECT_EQ(log()->tree()->topLevelItem(0)->child(1)->text(0), QStringLiteral("later"));
  EXPECT_EQ(log()->tree_current(), 1);
}

// Follows the recent list through a session. Each dbopen puts its file on top, so a and then b
// turn Kel into b, a, Kel. Opening Kel by its menu entry changes the current entry but not the
// order; shut-down then moves it up, giving Kel, b, a in the file.
TEST_F(StartupTest, ShutDownSavesBothFilesAndTheOpenFileMovesToTheTopOfTheRecentList) {
  fs::create_directories(data_dir());
  add_mails(data_file("a.mdb"), japanese_mails());
  add_mails(data_file("b.mdb"), {japanese_mails()[0]});
  ASSERT_TRUE(start());
  log()->dbopen(utf8::to_utf16(data_file("a.mdb").string()));
  log()->dbopen(utf8::to_utf16(data_file("b.mdb").string()));
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ b ] "));
  // Recent list: b, a, Kel. Opening Kel from the recent menu keeps its place until shut-down.
  log()->recent_Click(3);
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ Kel ] "));
  EXPECT_EQ(log()->settings().recentFiles.currentRecent, 2);
  EXPECT_EQ(u8(log()->settings().recentFiles[0]), data_file("b.mdb").string());
  frame()->move(150, 90);
  QApplication::processEvents();
  // The position is read back instead of assuming 150, 90, since a window manager may place the
  // frame elsewhere. The conversion to twips needs log(), so it has to happen before stop().
  const QPoint at = frame()->pos();
  const long top = std::lround(px_to_twips(log(), at.y()));
  const long left = std::lround(px_to_twips(log(), at.x()));
  stop();

  const std::vector<std::string> lines = text_lines(home_dir() / "kelkel.ini");
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], std::to_string(top));
  EXPECT_EQ(lines[1], std::to_string(left));
  EXPECT_EQ(lines[2], data_file("Kel.mdb").string());
  EXPECT_EQ(lines[3], data_file("b.mdb").string());
  EXPECT_EQ(lines[4], data_file("a.mdb").string());
  // Three files are in the list, so the place after them is written as an empty line.
  EXPECT_EQ(lines[5], "");
  EXPECT_TRUE(fs::exists(home_dir() / "kelkel2.ini"));
  EXPECT_TRUE(fs::exists(config_dir() / "kelkel" / "store.ini"));

  // The next start opens the top entry again and reads the list back.
  ASSERT_TRUE(restart());
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ Kel ] "));
  EXPECT_EQ(u8(log()->settings().recentFiles[1]), data_file("b.mdb").string());
  EXPECT_EQ(u8(log()->settings().recentFiles[2]), data_file("a.mdb").string());
  EXPECT_EQ(log()->settings().top, top);
  // The hidden recent menu mirrors the list: "&1 Kel", "&2 b", "&3 a".
  QMenu* recent = frame()->findChild<QMenu*>(QStringLiteral("menu_f"));
  ASSERT_NE(recent, nullptr);
  QStringList captions;
  for (QAction* entry : recent->actions()) {
    // Unused entries stay in the menu but are invisible, so they are left out along with
    // separators.
    if (entry->isVisible() && !entry->isSeparator()) captions << entry->text();
  }
  EXPECT_EQ(captions, (QStringList{"&1 Kel", "&2 b", "&3 a"}));
}

// The parameter is the number of the signal to raise.
class SessionEndTest : public UiTest, public ::testing::WithParamInterface<int> {};

// The test installs the handlers itself, before the signal is raised; without them the default
// action of either signal would end the test process.
TEST_P(SessionEndTest, TheSignalRunsTheShutDownAsTheCloseBoxDoes) {
  ASSERT_TRUE(start());
  frame::install_SessionEndHandlers(frame());
  frame::frame_Shown();
  EXPECT_FALSE(frame()->shut_down_done());
  std::raise(GetParam());
  // Waits up to five seconds while events are processed, as the shut-down need not be finished
  // when raise() returns.
  QTRY_VERIFY_WITH_TIMEOUT(frame()->shut_down_done(), 5000);
  EXPECT_FALSE(frame()->isVisible());
  EXPECT_FALSE(log()->data_file_open());
  const std::vector<std::string> lines = text_lines(home_dir() / "kelkel.ini");
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[2], data_file("Kel.mdb").string());
  EXPECT_TRUE(fs::exists(config_dir() / "kelkel" / "store.ini"));
  // Signal handlers belong to the whole process, so the default action is put back for the tests
  // that follow.
  std::signal(GetParam(), SIG_DFL);
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEndTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return info.param == SIGTERM ? std::string("SIGTERM") : "SIGHUP"; });

// The two plain widgets have no parent and no link to the frame, so stop() must find them as
// top-level windows. They live on the stack without delete-on-close, so they can still be asked
// afterwards.
TEST_F(StartupTest, ShutDownClosesTheOtherTopLevelWindows) {
  ASSERT_TRUE(start());
  QWidget editor;
  QWidget converter;
  editor.show();
  converter.show();
  QApplication::processEvents();
  stop();
  EXPECT_FALSE(editor.isVisible());
  EXPECT_FALSE(converter.isVisible());
}

// Stored positions are in twips, 1440 to the inch: at 96 dots per inch, -900 is 60 pixels above
// the screen and 10,000,000 is more than 600,000 pixels to the right. Both values must become 0,
// in the settings and for the frame.
TEST_F(StartupTest, AFramePositionOffTheScreenStartsAtZero) {
  AppSettings settings = default_AppSettings(program_home_at(utf8::to_utf16(home_dir().string())));
  settings.top = -900;
  settings.left = 10'000'000;
  ASSERT_TRUE(write_SettingsStore(settings));
  ASSERT_TRUE(start());
  EXPECT_EQ(log()->settings().top, 0);
  EXPECT_EQ(log()->settings().left, 0);
  EXPECT_EQ(frame()->pos(), QPoint(0, 0));
}

// Leaves through the menu instead of stop(), and must still reach the same shut-down, including
// the saved settings file.
TEST_F(StartupTest, EndCommandClosesTheFrameWithTheShutDown) {
  ASSERT_TRUE(start());
  log()->action("menu_end")->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(frame()->shut_down_done());
  EXPECT_FALSE(frame()->isVisible());
  EXPECT_TRUE(fs::exists(home_dir() / "kelkel.ini"));
}

}  // namespace
}  // namespace kel::ui::test
