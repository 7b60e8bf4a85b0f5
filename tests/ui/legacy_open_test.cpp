// A legacy desktop-database file opened through the main window (tree, open-data panel, recent
// list): the question naming the new file, the conversion with the progress panel and STOP, the
// new file opened and shown in the tree; No and STOP change nothing.

#include <QApplication>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>

#include "app/recent_files.h"
#include "db/messages.h"
#include "jcode/utf8.h"
#include "legacy/migration.h"
#include "ui/browser/data_tree.h"
#include "ui/browser/open_data_panel.h"
#include "ui/browser/progress_panel.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

// Opens a copy of a legacy database, old.mdb, from the tree, the open-data panel and the recent
// list, and checks the question, the new file old_new.mdb and what the window shows afterwards.
// Answers are queued before the click, because the question and the conversion both run inside it;
// a timer with interval 0 watches the panel or presses STOP meanwhile. The fixture remembers the
// bytes of old.mdb and compares them after each test, so every outcome is also checked for leaving
// the source unchanged.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class LegacyOpenUiTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    fs::create_directories(data_dir());
    // Works on a copy, so the shared fixture file is never opened by the program. The folder has
    // to exist first, or copy_file throws.
    fs::copy_file(KEL_LEGACY_FIXTURE, data_file("old.mdb"));
    legacy_bytes_ = read_all(data_file("old.mdb"));
  }
  void TearDown() override {
    // Compared before UiTest::TearDown(), while the test's files are still in place.
    EXPECT_EQ(read_all(data_file("old.mdb")), legacy_bytes_) << "the legacy file changed";
    UiTest::TearDown();
  }

  QTreeWidgetItem* node(const QString& text) const {
    QTreeWidgetItem* root = log()->tree()->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
      if (root->child(i)->text(0) == text) return root->child(i);
    return nullptr;
  }
  // Gives the names in the order shown, so a comparison also checks where a new node was put.
  QStringList node_texts() const {
    QStringList texts;
    QTreeWidgetItem* root = log()->tree()->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) texts << root->child(i)->text(0);
    return texts;
  }
  void click(QTreeWidgetItem* item) {
    // Catches a node that is missing from the tree before its rectangle is asked for.
    ASSERT_NE(item, nullptr);
    QTreeWidget* tree = log()->tree();
    const QRect rect = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center() - QPoint(rect.width() / 4, 0));
    QApplication::processEvents();
  }
  std::u16string path_of(const std::string& name) const { return utf8::to_utf16(data_file(name).string()); }

  std::string legacy_bytes_;
};

TEST_F(LegacyOpenUiTest, YesOnATreeNodeConvertsWithTheProgressPanelAndOpensTheNewFile) {
  ASSERT_TRUE(start());
  EXPECT_EQ(node_texts(), (QStringList{"Kel", "old"}));
  // While the conversion runs, the panel shows and the tree is blocked.
  bool panel_seen = false, tree_blocked = false;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    // Ticks without the panel are ignored, so tree_blocked keeps the state from the conversion and
    // is not overwritten once the tree is enabled again.
    if (!log()->progress_panel()->isVisible()) return;
    panel_seen = true;
    tree_blocked = !log()->tree()->isEnabled();
  });
  watcher.start(0);
  script_.answer_question(Answer::Yes);
  click(node("old"));
  watcher.stop();

  // Counts every dialog, so the conversion must end without a further message.
  ASSERT_EQ(script_.shown.size(), 1u);
  EXPECT_EQ(script_.shown[0].kind, DialogKind::Question);
  EXPECT_EQ(script_.shown[0].text, legacy::convert_question(path_of("old.mdb"), path_of("old_new.mdb")));
  EXPECT_TRUE(panel_seen);
  EXPECT_TRUE(tree_blocked);
  EXPECT_FALSE(log()->progress_panel()->isVisible());
  EXPECT_TRUE(log()->tree()->isEnabled());
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ old_new ] "));
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("1/3"));
  EXPECT_EQ(log()->field_box(0)->text(), QStringLiteral("3"));  // the legacy row numbers
  EXPECT_EQ(node_texts(), (QStringList{"Kel", "old", "old_new"}));
  EXPECT_EQ(log()->tree()->currentItem(), node("old_new"));
  // Opened from the tree, the new file goes to the front of the recent list, and it is the new
  // file, not old.mdb, that is listed.
  EXPECT_EQ(log()->settings().recentFiles[0], path_of("old_new.mdb"));
  EXPECT_EQ(dump_rows(data_file("old_new.mdb")).size(), 3u);
}

TEST_F(LegacyOpenUiTest, NoFromTheOpenDataPanelLeavesEverythingAsItWas) {
  ASSERT_TRUE(start());
  log()->action("menu_open")->trigger();
  OpenDataPanel* panel = log()->open_panel();
  ASSERT_TRUE(panel->isVisible());
  QList<QListWidgetItem*> found = panel->file_list()->findItems(QStringLiteral("old.mdb"), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  found[0]->setSelected(true);
  // Queued before the button is pressed, as the question appears during the click.
  script_.answer_question(Answer::No);
  QTest::mouseClick(panel->open_button(), Qt::LeftButton);

  // The question said what the file is; nothing more is said.
  ASSERT_EQ(script_.shown.size(), 1u);
  EXPECT_EQ(script_.shown[0].kind, DialogKind::Question);
  // The file named in the question must not exist after No, not even empty.
  EXPECT_FALSE(fs::exists(data_file("old_new.mdb")));
  EXPECT_FALSE(log()->data_file_open());
  EXPECT_EQ(node_texts(), (QStringList{"Kel", "old"}));
}

TEST_F(LegacyOpenUiTest, StopDuringTheConversionLeavesNoFile) {
  ASSERT_TRUE(start());
  QTimer presser;
  int presses = 0;
  QObject::connect(&presser, &QTimer::timeout, [&] {
    // The counter allows one press only, although the timer may fire again before the conversion
    // ends.
    if (log()->progress_panel()->isVisible() && presses == 0) {
      ++presses;
      log()->progress_panel()->stop_button()->click();
    }
  });
  presser.start(0);
  script_.answer_question(Answer::Yes);
  click(node("old"));
  presser.stop();
  ASSERT_EQ(presses, 1);
  // The question is in script_.shown but not in messages(), so this says that STOP itself shows no
  // message.
  EXPECT_TRUE(script_.messages().empty());
  EXPECT_FALSE(fs::exists(data_file("old_new.mdb")));
  EXPECT_FALSE(log()->progress_panel()->isVisible());
  EXPECT_TRUE(log()->tree()->isEnabled());
  EXPECT_EQ(node_texts(), (QStringList{"Kel", "old"}));
  // Opened again and answered Yes, it converts as usual.
  script_.shown.clear();
  // The second try needs an answer of its own. It shows that the stopped run left nothing behind
  // that hinders a new one, neither a file nor a stop request.
  script_.answer_question(Answer::Yes);
  click(node("old"));
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ old_new ] "));
}

TEST_F(LegacyOpenUiTest, FromTheRecentListTheNewFileTakesItsPlace) {
  ASSERT_TRUE(start());
  // A reference, so the checks below see the changes the window makes to its own list.
  RecentFiles& recent = log()->settings().recentFiles;
  ASSERT_EQ(recent[0], path_of("Kel.mdb"));
  recent[1] = path_of("old.mdb");  // an archive opened with the old program's list
  script_.answer_question(Answer::Yes);
  // recent_Click counts from 1 while the list counts from 0, so 2 means recent[1].
  log()->recent_Click(2);
  ASSERT_EQ(script_.shown.size(), 1u);
  EXPECT_EQ(script_.shown[0].kind, DialogKind::Question);
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ old_new ] "));
  // The new path replaces the old one in the same slot; it does not move to the front as it does
  // after opening from the tree.
  EXPECT_EQ(recent[1], path_of("old_new.mdb"));
  EXPECT_EQ(recent.currentRecent, 1);
  EXPECT_EQ(log()->tree()->currentItem(), node("old_new"));
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("1/3"));
}

}  // namespace
}  // namespace kel::ui::test
