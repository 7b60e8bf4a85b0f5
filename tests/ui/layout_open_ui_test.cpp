// A data file of the earlier layout opened through the main window: brought over under the
// progress panel labelled with what it does (no label afterwards); STOP leaves the
// earlier layout, says so, and the file is shown as it is.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "datafiles/layout_conversion.h"
#include "earlier_layout.h"
#include "jcode/utf8.h"
#include "ui/browser/data_tree.h"
#include "ui/browser/progress_panel.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

// Opens a data file of 20000 rows in the earlier layout by a click on its tree node, and follows
// it to both ends: converted, or stopped and left as it was. The file is built before start(), so
// the tree lists it. The click returns only after the opening is over, so a timer with interval 0
// reads the label or presses STOP meanwhile. layout_of() then tells the outcome from the file
// itself, where "ログ" is a table before the conversion and a view after it.
class LayoutOpenUiTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    fs::create_directories(data_dir());
    kel::test::make_earlier_layout_file(data_file("old.mdb"));
    // The recursive query counts from 1 to 20000, and printf repeats one character 2000 times for
    // each body. This bulk gives the conversion enough work to be watched and stopped.
    kel::test::earlier_run_sql(data_file("old.mdb"),
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                               "INSERT INTO \"ログ\" (\"差出人\", \"日時\", \"件名\", \"内容\", \"Flg\", \"formatno\") "
                               "SELECT 'u' || i, '2001-01-01 00:00:00', '件名 ' || i, printf('%.2000c', '本'), "
                               "i % 2, 1 FROM n");
  }

  // Searches only the direct children of the first top-level item and gives nullptr if none has
  // this text; click() reports that as a failure.
  QTreeWidgetItem* node(const QString& text) const {
    QTreeWidgetItem* root = log()->tree()->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
      if (root->child(i)->text(0) == text) return root->child(i);
    return nullptr;
  }
  void click(QTreeWidgetItem* item) {
    // A failed ASSERT leaves only this helper, so the test goes on and its later checks run too.
    ASSERT_NE(item, nullptr);
    QTreeWidget* tree = log()->tree();
    const QRect rect = tree->visualItemRect(item);
    // Clicks about a quarter of the width from the left edge: in an item 200 wide, near x = 50.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center() - QPoint(rect.width() / 4, 0));
    QApplication::processEvents();
  }
  std::string layout_of(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT type FROM sqlite_master WHERE name = 'ログ'", -1, &s, nullptr);
    // The text belongs to the statement, so it is copied before sqlite3_finalize. If the file or
    // the name is missing, the result is empty and matches neither "view" nor "table".
    const std::string type =
        sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "";
    sqlite3_finalize(s);
    sqlite3_close(db);
    return type;
  }
};

TEST_F(LayoutOpenUiTest, TheConversionShowsItsLabelOnTheProgressPanel) {
  ASSERT_TRUE(start());
  QStringList labels;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (!log()->progress_panel()->isVisible()) return;
    const QString label = log()->progress_panel()->step_label()->text();
    // Notes a label only when it changes, since the timer fires many times during one step.
    if (labels.isEmpty() || labels.back() != label) labels << label;
  });
  watcher.start(0);
  click(node("old"));
  watcher.stop();
  EXPECT_TRUE(script_.messages().empty());
  EXPECT_TRUE(labels.contains(QString::fromStdU16String(std::u16string(datafiles::kLayoutConversionLabel))))
      << labels.join(u',').toStdString();
  EXPECT_FALSE(log()->progress_panel()->isVisible());
  EXPECT_TRUE(log()->progress_panel()->step_label()->text().isEmpty());
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ old ] "));
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("1/20000"));
  EXPECT_EQ(layout_of(data_file("old.mdb")), "view");
}

TEST_F(LayoutOpenUiTest, StopLeavesTheEarlierLayoutAndSaysSo) {
  ASSERT_TRUE(start());
  QTimer presser;
  int presses = 0;
  QObject::connect(&presser, &QTimer::timeout, [&] {
    // Presses at the first sight of the panel, without waiting for the bar to move.
    if (log()->progress_panel()->isVisible() && presses == 0) {
      ++presses;
      log()->progress_panel()->stop_button()->click();
    }
  });
  presser.start(0);
  click(node("old"));
  presser.stop();
  ASSERT_EQ(presses, 1);
  const auto said = script_.messages();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], std::u16string(datafiles::kLayoutStoppedMessage));
  EXPECT_FALSE(log()->progress_panel()->isVisible());
  EXPECT_EQ(caption(), QStringLiteral("KelKel [ old ] "));
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("1/20000"));
  // The view shows all 20000 rows in either layout, so only the schema proves that nothing was
  // converted.
  EXPECT_EQ(layout_of(data_file("old.mdb")), "table");
}

}  // namespace
}  // namespace kel::ui::test
