// The data sheet: columns and their stored widths, the popup condition, the link with the view, and
// reading rows on demand.

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "app/store/settings_store.h"
#include "jcode/utf8.h"
#include "ui/browser/body_view.h"
#include "ui/browser/data_sheet.h"
#include "ui/browser/twips.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

// Checks the table of records that can take the place of the body view, from its column widths to
// the reading of rows while scrolling. The tests write their data file, and where needed the
// settings, before open() starts the program and opens that file. Widths are stored in twips but
// laid out in pixels, so the fixture converts in both directions. The sheet and the view share one
// current record, and the tests move it from either side and look at the other.
class DataSheetTest : public UiTest {
 protected:
  // The named file must already have been written, since opening a missing path creates an empty
  // one. The assertion leaves this helper alone, so a test goes on after a failed start.
  void open(const std::string& name) {
    ASSERT_TRUE(start());
    log()->dbopen(utf8::to_utf16(data_file(name).string()));
  }
  DataSheet* sheet() const { return log()->data_sheet(); }
  double width_twips(int column) const { return px_to_twips(sheet(), sheet()->columnWidth(column)); }
  // Sends the release without a press. The popup depends on the selection at release time, and a
  // press on a cell would change that selection first.
  void release_right(const QPoint& at) {
    QTest::mouseRelease(sheet()->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QApplication::processEvents();
  }
};

TEST_F(DataSheetTest, TheToggleSwapsTheBodyViewAndTheSheet) {
  fs::create_directories(data_dir());
  add_mails(data_file("a.mdb"), japanese_mails());
  open("a.mdb");
  EXPECT_FALSE(sheet()->isVisible());
  EXPECT_EQ(sheet()->geometry(), log()->body_view()->geometry());
  log()->run_toolbar_key(QStringLiteral("list"));
  EXPECT_TRUE(sheet()->isVisible());
  EXPECT_FALSE(log()->body_view()->isVisible());
  EXPECT_TRUE(log()->toolbar_button("list")->isChecked());
  EXPECT_TRUE(log()->action("menu_list")->isChecked());
  log()->action("menu_list")->trigger();
  EXPECT_FALSE(sheet()->isVisible());
  EXPECT_TRUE(log()->body_view()->isVisible());
  EXPECT_FALSE(log()->toolbar_button("list")->isChecked());
  EXPECT_EQ(log()->body_view()->x(), sheet()->x());
}

TEST_F(DataSheetTest, ColumnsTakeTheirCaptionsStoredWidthsAndRules) {
  // The settings are written before open(), because the program reads them when it starts.
  AppSettings settings = default_AppSettings(program_home_at(utf8::to_utf16(home_dir().string())));
  // The entries follow the column order. Index 0 and index 6 hold 1500 here, yet the sheet shows
  // 720 and 8895 there, so those two columns do not take the stored value. Index 1 holds 100 and
  // is shown as 180.
  settings.DBGlidwidth = {1500, 100, 2400, 1500, 1500, 3000, 1500, 1500, 1500, 1500};
  ASSERT_TRUE(write_SettingsStore(settings));
  fs::create_directories(data_dir());
  add_mails(data_file("a.mdb"), japanese_mails());
  open("a.mdb");

  QStringList captions;
  for (int c = 0; c < sheet()->model()->columnCount(); ++c)
    captions << sheet()->model()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(captions, (QStringList{"ID", "差出人", "日時", "宛先", "ＣＣ", "件名", "内容", "Flg", "formatno"}));
  EXPECT_DOUBLE_EQ(width_twips(0), 720);  // ID at the default width
  EXPECT_DOUBLE_EQ(width_twips(1), 180);  // narrower than 180
  EXPECT_DOUBLE_EQ(width_twips(2), 2400);
  EXPECT_DOUBLE_EQ(width_twips(5), 3000);
  EXPECT_DOUBLE_EQ(width_twips(6), 8895);  // 内容 at the default width
  EXPECT_TRUE(sheet()->isColumnHidden(7));
  EXPECT_TRUE(sheet()->isColumnHidden(8));
  // Read-only columns.
  const QModelIndex row0 = sheet()->model()->index(0, 0);
  // The ID, the body and the two hidden columns refuse editing; the columns from 差出人 to 件名 accept
  // it.
  for (int c : {0, 6, 7, 8}) EXPECT_FALSE(sheet()->model()->flags(row0.siblingAtColumn(c)) & Qt::ItemIsEditable) << c;
  for (int c : {1, 2, 3, 4, 5}) EXPECT_TRUE(sheet()->model()->flags(row0.siblingAtColumn(c)) & Qt::ItemIsEditable) << c;
  // Activation does not change what the person stored.
  EXPECT_EQ(log()->settings().DBGlidwidth[1], 100);
}

TEST_F(DataSheetTest, AColumnResizedBelow180SnapsBackAndTheWidthIsStored) {
  fs::create_directories(data_dir());
  add_mails(data_file("a.mdb"), japanese_mails());
  open("a.mdb");
  log()->action("menu_list")->trigger();
  // Unlike the width found at start, a width set by resizing is stored after the limit is applied:
  // 50 is shown as 180 and saved as 180.
  sheet()->horizontalHeader()->resizeSection(3, twips_to_px(sheet(), 50));
  EXPECT_DOUBLE_EQ(width_twips(3), 180);
  EXPECT_EQ(log()->settings().DBGlidwidth[3], 180);
  sheet()->horizontalHeader()->resizeSection(4, twips_to_px(sheet(), 2250));
  EXPECT_EQ(log()->settings().DBGlidwidth[4], 2250);
  // The program is started again so that the widths come from the settings on disk and not from
  // memory.
  stop();
  ASSERT_TRUE(start());
  EXPECT_EQ(log()->settings().DBGlidwidth[3], 180);
  EXPECT_EQ(log()->settings().DBGlidwidth[4], 2250);
  EXPECT_DOUBLE_EQ(width_twips(4), 2250);
}

TEST_F(DataSheetTest, ThePopupNeedsTheRightButtonAndASelectedRow) {
  fs::create_directories(data_dir());
  add_mails(data_file("a.mdb"), japanese_mails());
  open("a.mdb");
  log()->action("menu_list")->trigger();
  QMenu* popup = log()->popup_menu("popup");
  QStringList items;
  for (QAction* item : popup->actions()) items << item->text();
  EXPECT_EQ(items, (QStringList{"移動", "コピー", "削除"}));

  // First condition: the right button with no row selected shows nothing. The row is then selected
  // and the left button tried, and last both conditions hold.
  sheet()->clearSelection();
  const QPoint cell = sheet()->visualRect(sheet()->model()->index(1, 1)).center();
  release_right(cell);
  EXPECT_FALSE(popup->isVisible());

  sheet()->selectRow(1);
  QTest::mouseRelease(sheet()->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
  EXPECT_FALSE(popup->isVisible());
  release_right(cell);
  EXPECT_TRUE(popup->isVisible());
  popup->hide();
}

TEST_F(DataSheetTest, TheSheetAndTheViewShareTheCurrentRecord) {
  fs::create_directories(data_dir());
  add_mails(data_file("a.mdb"), japanese_mails());
  open("a.mdb");
  log()->action("menu_list")->trigger();
  EXPECT_EQ(sheet()->currentIndex().row(), 0);
  // Row index 2 is the third record, so the position box reads 3/5 and the ID box 3.
  QTest::mouseClick(sheet()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    sheet()->visualRect(sheet()->model()->index(2, 1)).center());
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("3/5"));
  EXPECT_EQ(log()->field_box(0)->text(), QStringLiteral("3"));
  // The other direction: position 5 counts from one, row index 4 from zero.
  log()->count_text()->setText(QStringLiteral("5"));
  log()->jump_ToPosition();
  EXPECT_EQ(sheet()->currentIndex().row(), 4);
  // Extended selection: several rows.
  sheet()->selectionModel()->select(sheet()->model()->index(0, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // Select without Clear adds row 0 to row 4, which the jump had left selected.
  EXPECT_EQ(sheet()->selected_rows(), (std::vector<int>{0, 4}));
}

TEST_F(DataSheetTest, ACellEditIsStoredAndShownInTheFieldBoxes) {
  fs::create_directories(data_dir());
  add_mails(data_file("a.mdb"), japanese_mails());
  open("a.mdb");
  // The subject is column 5 of the sheet but field box 3 of the view. The new text must reach both
  // the file and the box, because record 1 is the current record.
  EXPECT_TRUE(sheet()->model()->setData(sheet()->model()->index(0, 5), QStringLiteral("変更した件名")));
  EXPECT_EQ(stored_text(data_file("a.mdb"), 1, "件名"), u"変更した件名");
  EXPECT_EQ(log()->field_box(3)->text(), QStringLiteral("変更した件名"));
  // Writing the same text again writes nothing.
  const auto before = dump_rows(data_file("a.mdb"));
  // setData() answers false for unchanged text. Row 1 is used because row 0 was just edited, and
  // the whole file is compared to show that nothing was written.
  EXPECT_FALSE(sheet()->model()->setData(
      sheet()->model()->index(1, 5),
      japanese_mails()[1].subject.empty() ? QString() : QString::fromStdU16String(japanese_mails()[1].subject)));
  EXPECT_EQ(dump_rows(data_file("a.mdb")), before);
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("1/5"));  // the view did not move
}

TEST_F(DataSheetTest, ScrollingToTheEndReadsOnlyTheRowsShown) {
  fs::create_directories(data_dir());
  add_generated_mails(data_file("big.mdb"), 20000);
  open("big.mdb");
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("1/20000"));
  log()->action("menu_list")->trigger();
  QApplication::processEvents();
  LogTableModel* model = sheet()->log_model();
  EXPECT_EQ(model->rowCount(), 20000);
  QScrollBar* bar = sheet()->verticalScrollBar();
  // Visits 21 evenly spaced positions, step 10 being half way down. repaint() draws at once, so
  // the rows at that position are asked for before the bar moves on.
  for (int step = 0; step <= 20; ++step) {
    bar->setValue(bar->maximum() * step / 20);
    sheet()->viewport()->repaint();
  }
  const QModelIndex last = model->index(19999, 0);
  EXPECT_EQ(model->data(last).toString(), QStringLiteral("20000"));
  // Reading must follow what is painted and not the length of the list: 2000 is a tenth of the
  // records. The second limit is on the rows held in memory, whatever the number scrolled past.
  EXPECT_LT(model->rows_read(), 2000);
  EXPECT_LE(model->cached_rows(), 4096);
  // The view itself did not move.
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("1/20000"));
}

}  // namespace
}  // namespace kel::ui::test
