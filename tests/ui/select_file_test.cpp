// The data file chooser on a temporary tree: its lists, the drive and folder changes, the results
// of its ways to close, and the one-second tips.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolBar>
#include <fstream>

#include "jcode/utf8.h"
#include "ui/shell/select_file.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

// Drives a SelectFile over a small temporary folder tree and reads back its lists, its result and
// its tip box. SetUp builds the tree and fills `roots`, from which each test makes its own
// chooser, so a change to `roots` has to come before that. The tests call the slots or emit the
// list signals directly instead of moving a mouse, and messages that the chooser shows land in the
// script of the base class, where they can be counted.
class SelectFileTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    tree = root_ / "tree";
    for (const char* dir : {"home/bob/data/old", "media/bob/USB", "mnt/disk"}) fs::create_directories(tree / dir);
    // Two data files in different case and one text file: the file list has to keep the first two
    // and drop the third.
    for (const char* file : {"Kel.mdb", "ARCHIVE.MDB", "notes.txt"})
      std::ofstream(tree / "home/bob/data" / file) << "x";
    std::ofstream(tree / "media/bob/USB/usb.mdb") << "x";
    roots.home = u16(tree / "home/bob");
    // The data folder goes in with a trailing slash; the tests expect folder() to give it back
    // without one.
    roots.data_folder = u16(tree / "home/bob/data") + u"/";
    roots.media_roots = {u16(tree / "media"), u16(tree / "mnt")};
  }
  static std::u16string u16(const fs::path& p) { return utf8::to_utf16(p.string()); }
  static QStringList texts(const QListWidget* list) {
    QStringList out;
    // Spaces around the text are cut, so an indent in the folder list plays no part in the
    // comparisons.
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text().trimmed();
    return out;
  }
  fs::path tree;
  filechooser::PlaceRoots roots;
};

TEST_F(SelectFileTest, OpensAtTheDataFolderWithItsDataFilesInAnyCase) {
  SelectFile chooser(roots, nullptr);
  EXPECT_EQ(chooser.windowTitle(), QStringLiteral("ファイル選択"));
  EXPECT_TRUE(chooser.chosenDataFile().empty());
  EXPECT_EQ(chooser.folder(), u16(tree / "home/bob/data"));
  EXPECT_EQ(texts(chooser.file_list()), (QStringList{"ARCHIVE.MDB", "Kel.mdb"}));
  // The folders above come first in this list and the subfolders last; "old" is the only subfolder
  // of the data folder.
  EXPECT_EQ(texts(chooser.folder_list()).last(), QStringLiteral("old"));
  EXPECT_EQ(chooser.pattern_box()->text(), QStringLiteral("*.mdb"));
  EXPECT_FALSE(chooser.pattern_box()->isEnabled());
  EXPECT_EQ(chooser.drive_list()->currentData().toString().toStdU16String(), u16(tree / "home/bob/data"));
  EXPECT_EQ(chooser.drive_list()->count(), 5);  // root, home, the USB stick, the disk, the data folder
  QStringList tips;
  for (QAction* a : chooser.toolbar()->actions())
    if (!a->isSeparator()) tips << a->toolTip();
  EXPECT_EQ(tips, (QStringList{"キャンセル", "閉じる"}));
  chooser.show();
  QApplication::processEvents();
  ASSERT_TRUE(chooser.grab().save(QStringLiteral(KEL_SCREENSHOT_DIR "/kelkel_chooser.png"), "PNG"));
}

TEST_F(SelectFileTest, DriveAndFolderChangesFollowEachOther) {
  SelectFile chooser(roots, nullptr);
  // Places are addressed by their index in the drive list: 0 is the root, 2 the USB stick, 3 the
  // disk.
  chooser.drive_Changed(2);  // the USB stick
  EXPECT_EQ(chooser.folder(), u16(tree / "media/bob/USB"));
  EXPECT_EQ(texts(chooser.file_list()), QStringList{"usb.mdb"});
  // A double click on a folder of the folder list goes there.
  const auto items = chooser.folder_list()->findItems(QStringLiteral("tree"), Qt::MatchEndsWith);
  ASSERT_EQ(items.size(), 1);
  emit chooser.folder_list()->itemActivated(items[0]);
  EXPECT_EQ(chooser.folder(), u16(tree));
  // Only the last three entries are compared, since those before them depend on where the
  // temporary folder lies.
  EXPECT_EQ(texts(chooser.folder_list()).mid(texts(chooser.folder_list()).size() - 3),
            (QStringList{"home", "media", "mnt"}));
  // The tree lies in none of the narrower places, so the drive list falls back to the root at
  // index 0.
  EXPECT_EQ(chooser.drive_list()->currentIndex(), 0);
  EXPECT_TRUE(texts(chooser.file_list()).isEmpty());
  // A place that is gone: the message names it and the lists stay.
  fs::remove_all(tree / "mnt/disk");
  // The drive list was filled while the disk folder existed, so index 3 still leads to it after
  // the removal.
  chooser.drive_Changed(3);
  ASSERT_EQ(script_.messages().size(), 1u);
  // In Japanese; the system's own text follows in parentheses.
  EXPECT_EQ(script_.messages()[0],
            u16(tree / "mnt/disk") + u" フォルダまたはファイルがありません。（No such file or directory）");
  EXPECT_EQ(chooser.folder(), u16(tree));
}

TEST_F(SelectFileTest, ResultsOfEachWayToClose) {
  struct Case {
    const char* name;
    bool select;
    int way;  // 0 閉じる(&X), 1 toolbar close, 2 double click, 3 キャンセル, 4 title bar
    bool chosen;
  };
  const Case cases[] = {{"menu close", true, 0, true},   {"toolbar close", true, 1, true},
                        {"double click", true, 2, true}, {"close without a file", false, 0, false},
                        {"cancel", true, 3, false},      {"title bar", true, 4, false}};
  for (const Case& c : cases) {
    SelectFile chooser(roots, nullptr);
    chooser.show();
    // Item 1 is Kel.mdb, because ARCHIVE.MDB sorts before it. Each case gets a fresh chooser, so
    // no selection carries over.
    QListWidgetItem* item = chooser.file_list()->item(1);
    if (c.select) chooser.file_list()->setCurrentItem(item);
    switch (c.way) {
      case 0:
        chooser.findChild<QAction*>(QStringLiteral("menu_close"))->trigger();
        break;
      case 1:
        chooser.findChild<QAction*>(QStringLiteral("Toolbar1_close"))->trigger();
        break;
      case 2:
        emit chooser.file_list()->itemDoubleClicked(item);
        break;
      case 3:
        chooser.findChild<QAction*>(QStringLiteral("Toolbar1_redo"))->trigger();
        break;
      case 4:
        // QWidget::close() sends the widget a close event, as the title bar's close button would.
        chooser.close();
        break;
    }
    EXPECT_FALSE(chooser.isVisible()) << c.name;
    // A selected file alone is not a result: cancel and the title bar give an empty path although
    // Kel.mdb is current.
    EXPECT_EQ(chooser.chosenDataFile(), c.chosen ? u16(tree / "home/bob/data/Kel.mdb") : u"") << c.name;
  }
}

TEST_F(SelectFileTest, TipsShowOnceAndHideAfterASecond) {
  SelectFile chooser(roots, nullptr);
  chooser.show();
  QApplication::processEvents();
  chooser.pointer_Over(1);
  EXPECT_TRUE(chooser.tip_box()->isVisible());
  EXPECT_EQ(chooser.tip_label()->text(), QStringLiteral(" ディレクトリを変更 "));
  EXPECT_EQ(chooser.tip_timer().interval(), 1000);
  EXPECT_TRUE(chooser.tip_timer().isActive());
  // Waits 200 ms longer than the timer's interval; qWait runs the event loop, without which the
  // timer could not fire.
  QTest::qWait(1200);
  EXPECT_FALSE(chooser.tip_box()->isVisible());
  chooser.pointer_Over(1);  // still inside: not again
  EXPECT_FALSE(chooser.tip_box()->isVisible());
  chooser.pointer_Over(2);
  EXPECT_TRUE(chooser.tip_box()->isVisible());
  EXPECT_EQ(chooser.tip_label()->text(), QStringLiteral(" ファイルを選択 "));
  chooser.pointer_Over(0);  // the frame's background
  EXPECT_FALSE(chooser.tip_box()->isVisible());
  // Leaving for the background hides the tip at once and resets the state to -1, which is why area
  // 2 can show its tip again below, unlike area 1 above.
  EXPECT_EQ(chooser.tip_state(), -1);
  chooser.pointer_Over(2);
  EXPECT_TRUE(chooser.tip_box()->isVisible());
  // The tip lies below the list's centre (or above it when there is no room).
  const QPoint centre = chooser.file_list()->mapTo(&chooser, chooser.file_list()->rect().center());
  // Only the horizontal centre is checked, within 2 pixels, as the tip may lie on either side of
  // the centre.
  EXPECT_NEAR(chooser.tip_box()->geometry().center().x(), centre.x(), 2);
  chooser.pointer_Over(3);  // over the tip itself
  EXPECT_FALSE(chooser.tip_box()->isVisible());
}

TEST_F(SelectFileTest, AMissingDataFolderStillOpens) {
  roots.data_folder = u16(tree / "home/bob/gone") + u"/";
  SelectFile chooser(roots, nullptr);
  EXPECT_EQ(chooser.folder(), u16(tree / "home/bob"));
  // Falling back to the home folder at the start is silent, unlike a change to a place that is
  // gone.
  EXPECT_TRUE(script_.messages().empty());
}

}  // namespace
}  // namespace kel::ui::test
