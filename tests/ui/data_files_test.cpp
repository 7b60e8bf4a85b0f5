// Opening, creating and deleting data files through the tree, its popup menus and the open-data
// panel.

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "db/messages.h"
#include "jcode/utf8.h"
#include "ui/browser/data_tree.h"
#include "ui/browser/open_data_panel.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

// Drives the window through simulated clicks, menu actions and direct dbopen calls, then checks
// the result in the caption, the tree, the record count and the folder on disk. The data folder
// gets a.mdb with five mails and b.mdb with one before start(), so the tree lists them from the
// beginning; after start() the open file is Kel. Dialog answers have to be queued in script_
// before the action that asks for them, and the dialogs that came up are read back from it
// afterwards.
class DataFilesUiTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    fs::create_directories(data_dir());
    add_mails(data_file("a.mdb"), japanese_mails());
    add_mails(data_file("b.mdb"), {japanese_mails()[1]});
  }

  // Searches just the children of the first top-level item, the data folder, so a file listed
  // under a folder from elsewhere is not found. The tests look nodes up again after each action
  // instead of keeping the pointer, since files join and leave the tree.
  QTreeWidgetItem* node(const QString& text) const {
    QTreeWidgetItem* root = log()->tree()->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) {
      if (root->child(i)->text(0) == text) return root->child(i);
    }
    return nullptr;
  }

  QStringList node_texts() const {
    QStringList texts;
    QTreeWidgetItem* root = log()->tree()->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) texts << root->child(i)->text(0);
    return texts;
  }

  // visualItemRect gives viewport coordinates, so the click goes to the viewport. The point lies a
  // quarter of the row's width left of its centre: in a row 200 wide starting at 0, that is x =
  // 50. A null item fails the assertion, but that returns from this helper alone and the test body
  // runs on.
  void click(QTreeWidgetItem* item, Qt::MouseButton button = Qt::LeftButton) {
    ASSERT_NE(item, nullptr);
    QTreeWidget* tree = log()->tree();
    const QPoint at = tree->visualItemRect(item).center() + QPoint(-tree->visualItemRect(item).width() / 4, 0);
    QTest::mouseClick(tree->viewport(), button, Qt::NoModifier, at);
    QApplication::processEvents();
  }

  std::u16string path_of(const std::string& name) const { return utf8::to_utf16(data_file(name).string()); }
};

TEST_F(DataFilesUiTest, ANodeClickOpensItsDataFile) {
  ASSERT_TRUE(start());
  EXPECT_EQ(node_texts(), (QStringList{"a", "b", "Kel"}));
  click(node("a"));
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ a ] "));
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("1/5"));
  EXPECT_EQ(log()->tree()->currentItem(), node("a"));
  // The file opened last stands at the front of the recent list, with its full path.
  EXPECT_EQ(log()->settings().recentFiles[0], path_of("a.mdb"));
  EXPECT_EQ(log()->seldata(), u"a");
  EXPECT_TRUE(script_.shown.empty());
}

TEST_F(DataFilesUiTest, AnUpperCaseFileNameOpensThatFileItself) {
  add_mails(data_file("C.MDB"), {japanese_mails()[2]});
  ASSERT_TRUE(start());
  // Nodes show the name without its extension, in an order that ignores case: C comes between b
  // and Kel.
  EXPECT_EQ(node_texts(), (QStringList{"a", "b", "C", "Kel"}));
  click(node("C"));
  EXPECT_EQ(log()->database_name().toStdString(), data_file("C.MDB").string());
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("1/1"));
  // On a file system that tells case apart, opening C.MDB under a rebuilt lower-case extension
  // would have created a second, empty file here.
  EXPECT_FALSE(fs::exists(data_file("C.mdb")));
}

TEST_F(DataFilesUiTest, TheRightButtonOnAFileShowsDeleteAndYesDeletesIt) {
  ASSERT_TRUE(start());
  // The right button picks the node the popup's command will act on without opening it. The delete
  // below therefore removes b, while Kel is the open file.
  click(node("b"), Qt::RightButton);
  QMenu* popup = log()->popup_menu("menu_pop2");
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ Kel ] "));  // nothing opened
  // The popup is closed by hand because the test triggers its action directly instead of clicking
  // the menu entry.
  popup->hide();

  script_.answer_question(Answer::Yes);
  log()->action("menu_pop2_del")->trigger();
  ASSERT_EQ(script_.shown.size(), 1u);
  EXPECT_EQ(script_.shown[0].text, std::u16string(db::kDeleteQuestion));
  EXPECT_FALSE(fs::exists(data_file("b.mdb")));
  EXPECT_EQ(node_texts(), (QStringList{"a", "Kel"}));
  EXPECT_EQ(log()->tree()->currentItem(), node("Kel"));  // the open file's node
}

TEST_F(DataFilesUiTest, AnswerNoKeepsTheFile) {
  ASSERT_TRUE(start());
  click(node("b"), Qt::RightButton);
  log()->popup_menu("menu_pop2")->hide();
  script_.answer_question(Answer::No);
  log()->action("menu_pop2_del")->trigger();
  EXPECT_TRUE(fs::exists(data_file("b.mdb")));
  EXPECT_EQ(node_texts(), (QStringList{"a", "b", "Kel"}));
}

TEST_F(DataFilesUiTest, TheOpenDataFileIsNeverDeleted) {
  ASSERT_TRUE(start());
  click(node("Kel"), Qt::RightButton);
  log()->popup_menu("menu_pop2")->hide();
  // Yes is queued so that a confirmation, if one came up, could not be what saves the file.
  script_.answer_question(Answer::Yes);
  log()->action("menu_pop2_del")->trigger();
  ASSERT_EQ(script_.messages().size(), 1u);
  EXPECT_EQ(script_.messages()[0], db::cannot_delete_message(u"Kel"));
  EXPECT_TRUE(fs::exists(data_file("Kel.mdb")));
  EXPECT_EQ(node_texts(), (QStringList{"a", "b", "Kel"}));
  EXPECT_TRUE(log()->data_file_open());
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ Kel ] "));
}

TEST_F(DataFilesUiTest, TheRightButtonOnTheRootShowsNewDataWhichCreatesAndOpensTheFile) {
  ASSERT_TRUE(start());
  click(log()->tree()->topLevelItem(0), Qt::RightButton);
  QMenu* popup = log()->popup_menu("menu_pop3");
  EXPECT_TRUE(popup->isVisible());
  popup->hide();
  // The typed extension is replaced: 新しい.txt becomes 新しい.mdb. The new file has no records, hence
  // the count 0/0 below.
  script_.answer_input(u"新しい.txt");
  log()->action("menu_pop3_new")->trigger();
  ASSERT_EQ(script_.shown.size(), 1u);
  EXPECT_EQ(script_.shown[0].kind, DialogKind::Input);
  EXPECT_EQ(script_.shown[0].text, std::u16string(db::kNewDataPrompt));
  EXPECT_TRUE(fs::exists(data_file("新しい.mdb")));
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ 新しい ] "));
  EXPECT_EQ(log()->tree()->currentItem(), node("新しい"));
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("0/0"));
}

// An answer of nullopt means the input box was cancelled, while an empty string means it was
// confirmed with nothing typed. Both must leave the folder and the open file as they were.
struct NewFileCase {
  const char* name;
  std::optional<std::u16string> answer;
  const char* created;  // file expected in the data folder, "" for none
  std::u16string message;
};

class NewDataFileTest : public DataFilesUiTest, public ::testing::WithParamInterface<NewFileCase> {};

TEST_P(NewDataFileTest, TheInputBoxAnswerNamesTheNewFile) {
  const NewFileCase& c = GetParam();
  ASSERT_TRUE(start());
  // Counted after start(), because Kel.mdb is in the folder by then and would otherwise look like
  // a file the command made.
  const auto before = std::distance(fs::directory_iterator(data_dir()), fs::directory_iterator());
  script_.answer_input(c.answer);
  log()->action("menu_new")->trigger();
  const auto after = std::distance(fs::directory_iterator(data_dir()), fs::directory_iterator());
  if (*c.created != '\0') {
    EXPECT_TRUE(fs::exists(data_file(c.created)));
    // Exactly one new entry also shows that the answer x\y\abc made no folder x beside abc.mdb.
    EXPECT_EQ(after, before + 1);
    const std::string stem = fs::path(c.created).stem().string();
    EXPECT_EQ(caption().toStdString(), "KelKel [ " + stem + " ] ");
  } else {
    EXPECT_EQ(after, before);
    EXPECT_EQ(caption(), QStringLiteral("KelKel [ Kel ] "));
  }
  if (c.message.empty()) {
    EXPECT_TRUE(script_.messages().empty());
  } else {
    ASSERT_EQ(script_.messages().size(), 1u);
    EXPECT_EQ(script_.messages()[0], c.message);
  }
}

// The name field becomes the suffix of the test name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Answers, NewDataFileTest,
                         ::testing::Values(NewFileCase{"extension", u"abc.txt", "abc.mdb", u""},
                                           NewFileCase{"folders", u"x\\y\\abc", "abc.mdb", u""},
                                           NewFileCase{"existing", u"Kel", "", db::already_exists_message(u"Kel")},
                                           NewFileCase{"empty", u"", "", u""},
                                           NewFileCase{"cancel", std::nullopt, "", u""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataFilesUiTest, TheOpenDataPanelListsTheDataFilesAndOpensTheChosenOne) {
  add_mails(data_file("D.MDB"), {});
  ASSERT_TRUE(start());
  log()->action("menu_open")->trigger();
  OpenDataPanel* panel = log()->open_panel();
  ASSERT_TRUE(panel->isVisible());
  QStringList names;
  for (int i = 0; i < panel->file_list()->count(); ++i) names << panel->file_list()->item(i)->text();
  // Unlike the tree, the panel keeps the extensions, spelled as on disk. The order ignores case
  // here too, so D.MDB comes before Kel.mdb.
  EXPECT_EQ(names, (QStringList{"a.mdb", "b.mdb", "D.MDB", "Kel.mdb"}));
  EXPECT_TRUE(panel->file_list()->hasFocus());

  panel->file_list()->item(0)->setSelected(true);
  QTest::mouseClick(panel->open_button(), Qt::LeftButton);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ a ] "));
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("1/5"));

  // Opened a second time with a.mdb open, the panel is left through its stop button, which must
  // not change the open file.
  log()->action("menu_open")->trigger();
  QTest::mouseClick(panel->stop_button(), Qt::LeftButton);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ a ] "));
}

TEST_F(DataFilesUiTest, OpeningAMissingPathCreatesItAndAWrongExtensionIsRefused) {
  ASSERT_TRUE(start());
  log()->dbopen(path_of("fresh.mdb"));
  EXPECT_TRUE(fs::exists(data_file("fresh.mdb")));
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ fresh ] "));

  log()->dbopen(path_of("note.txt"));
  ASSERT_EQ(script_.messages().size(), 1u);
  EXPECT_EQ(script_.messages()[0], db::wrong_extension_message(path_of("note.txt")));
  // The extension is refused before the current file is given up. A file with the right extension
  // that fails to open is different: it leaves no file open, as the plain.mdb case in the next
  // test shows.
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ fresh ] "));  // the open file stays open
  EXPECT_TRUE(log()->data_file_open());
}

TEST_F(DataFilesUiTest, TheHighlightedNodeIsAlwaysTheOpenFile) {
  ASSERT_TRUE(start());
  click(node("a"));
  ASSERT_EQ(log()->tree()->currentItem(), node("a"));
  // The highlighted node as "folder|file" ("" none); exactly one node is selected, the current one.
  auto highlighted = [&] {
    // With no current item the selection must be empty as well, since a selected node could not
    // equal null. A current item without a selection is accepted.
    const QList<QTreeWidgetItem*> selected = log()->tree()->selectedItems();
    QTreeWidgetItem* current = log()->tree()->currentItem();
    EXPECT_TRUE(selected.isEmpty() || (selected.size() == 1 && selected[0] == current));
    if (current == nullptr) return QString();
    // A file node gives its folder's text, a bar and its own name, such as "<data folder>/|a". A
    // top-level folder has no parent, so its text would follow a leading bar.
    return (current->parent() ? current->parent()->text(0) : QString()) + "|" + current->text(0);
  };
  // The folders the tree lists, in order.
  auto folders = [&] {
    QStringList texts;
    for (int i = 0; i < log()->tree()->topLevelItemCount(); ++i) texts << log()->tree()->topLevelItem(i)->text(0);
    return texts;
  };
  // No x.mdb is put in this folder, so the first case below creates it by opening it, and the
  // later case finds it there. y.mdb exists beforehand.
  fs::create_directories(root_ / "elsewhere");
  fs::create_directories(root_ / "other");
  add_mails(root_ / "other" / "y.mdb", {japanese_mails()[0]});
  // Written after start(), with the right extension but contents that are no database, so it gets
  // past the extension check and fails on opening.
  std::ofstream(data_file("plain.mdb")) << "no database";
  // The tree shows folders with a trailing slash, so the expected texts carry one too.
  const QString data_root = QString::fromStdString(data_dir().string() + "/");
  const QString elsewhere = QString::fromStdString((root_ / "elsewhere").string() + "/");
  const QString other = QString::fromStdString((root_ / "other").string() + "/");
  struct Case {
    const char* what;
    fs::path path;        // opened by path
    QString node;         // the highlighted node afterwards, "folder|file" ("" none)
    QStringList folders;  // the folders listed
  } const cases[] = {
      {"a file outside the data folder", root_ / "elsewhere" / "x.mdb", elsewhere + "|x", {data_root, elsewhere}},
      {"another one from elsewhere replaces it", root_ / "other" / "y.mdb", other + "|y", {data_root, other}},
      {"a file made in the data folder after the tree was built",
       data_file("later.mdb"),
       data_root + "|later",
       {data_root}},
      {"from elsewhere again", root_ / "elsewhere" / "x.mdb", elsewhere + "|x", {data_root, elsewhere}},
      {"back to a listed file", data_file("b.mdb"), data_root + "|b", {data_root}},
      {"from elsewhere once more", root_ / "other" / "y.mdb", other + "|y", {data_root, other}},
      {"a file that does not open: none is open", data_file("plain.mdb"), "", {data_root}},
  };
  // The cases share one window and each begins where the one before ended, so their order matters.
  // With x.mdb open the tree lists the data folder and elsewhere; opening y.mdb puts other in
  // place of elsewhere, and opening a file of the data folder leaves that folder alone in the
  // list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log()->dbopen(utf8::to_utf16(c.path.string()));
    EXPECT_EQ(highlighted(), c.node);
    EXPECT_EQ(folders(), c.folders);
  }
  EXPECT_TRUE(node_texts().contains(QStringLiteral("later")));

  // From the recent list: y.mdb is entry 2 (after b.mdb, the file tried last).
  log()->dbopen(path_of("a.mdb"));
  ASSERT_EQ(highlighted(), data_root + "|a");
  const auto& recent = log()->settings().recentFiles;
  int y_entry = 0;
  // Entries count from 1 for recent_Click, so index i becomes i + 1 and 0 can stand for not found.
  // The loop ends at the first match.
  for (int i = 0; i < 10 && y_entry == 0; ++i)
    if (recent[i] == utf8::to_utf16((root_ / "other" / "y.mdb").string())) y_entry = i + 1;
  ASSERT_GT(y_entry, 0);
  log()->recent_Click(y_entry);
  EXPECT_EQ(highlighted(), other + "|y");
  EXPECT_EQ(folders(), (QStringList{data_root, other}));

  // A click on the folder from elsewhere opens nothing and leaves the open file highlighted; a click
  // on a data folder node opens it and drops the folder from elsewhere.
  const std::size_t said = script_.messages().size();
  // A mouse click makes the clicked row current in a Qt tree, so the highlight has to be put back
  // on the open file's node afterwards.
  click(log()->tree()->topLevelItem(1));
  EXPECT_EQ(script_.messages().size(), said);
  EXPECT_EQ(highlighted(), other + "|y");
  click(node("a"));
  EXPECT_EQ(highlighted(), data_root + "|a");
  EXPECT_EQ(folders(), (QStringList{data_root}));
}

TEST_F(DataFilesUiTest, TheOpenDataPanelsHighlightIsTheFileItOpens) {
  ASSERT_TRUE(start());
  log()->action("menu_open")->trigger();
  OpenDataPanel* panel = log()->open_panel();
  ASSERT_TRUE(panel->isVisible());
  // The test selects nothing itself: the panel must come up with its first file both current and
  // selected, so that the open button works at once.
  QListWidgetItem* first = panel->file_list()->currentItem();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text(), QStringLiteral("a.mdb"));
  EXPECT_TRUE(first->isSelected());
  QTest::mouseClick(panel->open_button(), Qt::LeftButton);
  EXPECT_TRUE(script_.messages().empty());
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ a ] "));

  // Nothing selected: 開く closes the panel and opens nothing.
  log()->action("menu_open")->trigger();
  // clearSelection leaves Qt's current item in place, so this shows that the button goes by the
  // selection and not by the current item.
  panel->file_list()->clearSelection();
  QTest::mouseClick(panel->open_button(), Qt::LeftButton);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_TRUE(script_.messages().empty());
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ a ] "));
}

}  // namespace
}  // namespace kel::ui::test
