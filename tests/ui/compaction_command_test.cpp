// "データの圧縮(&C)" and "データの修復(&R)" from the menu: the scratch file shown meanwhile, the
// rebuilt file and its backup, the search cleared and the view back on its record.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <fstream>

#include "core/progress.h"
#include "db/connection.h"
#include "db/database.h"
#include "jcode/utf8.h"
#include "search/index_build.h"
#include "search/index_search.h"
#include "search/word_index.h"
#include "ui/browser/panel_progress_view.h"
#include "ui/browser/progress_panel.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

// Triggers the two menu commands that rebuild a data file and checks the files and the view they
// leave behind. The first test runs the same steps for both: five mails go into a.mdb, a filter
// and a jump to record 3 set up the view, and the captions sent during the command are collected.
// The second starts on a Kel.mdb that is no database and expects neither command to show a dialog
// or write the scratch file.
class CompactionCommandTest : public UiTest {};

TEST_F(CompactionCommandTest, BothCommandsRebuildTheFileAndReturnToTheRecord) {
  for (const char* command : {"menu_datCOMP", "menu_datRECOV"}) {
    fs::create_directories(data_dir());
    add_mails(data_file("a.mdb"), japanese_mails());
    ASSERT_TRUE(start());
    log()->dbopen(utf8::to_utf16(data_file("a.mdb").string()));
    log()->base_set()->set_filter(u"[formatno] = 1");
    log()->count_text()->setText(QStringLiteral("3"));
    log()->jump_ToPosition();
    const QString subject = log()->field_box(3)->text();
    QStringList captions;
    auto connection =
        QObject::connect(log(), &LogWindow::captionChanged, [&](const QString& caption) { captions << caption; });
    log()->action(command)->trigger();
    QObject::disconnect(connection);
    ASSERT_GE(captions.size(), 2) << command;
    EXPECT_TRUE(captions.front().contains(QStringLiteral("rec_m78"))) << captions.front().toStdString();
    EXPECT_EQ(captions.back(), QStringLiteral("KelKel [ a ] "));
    EXPECT_EQ(caption(), QStringLiteral("KelKel [ a ] "));
    EXPECT_TRUE(fs::exists(data_dir() / "a.BAK")) << command;
    EXPECT_FALSE(fs::exists(data_dir() / "aNEW.mdb"));
    EXPECT_TRUE(fs::exists(home_dir() / "rec_m78.mdb"));
    EXPECT_EQ(dump_rows(data_file("a.mdb")).size(), 5u);
    EXPECT_TRUE(log()->base_set()->filter().empty());  // the search was cleared
    EXPECT_EQ(log()->count_text()->text(), QStringLiteral("3/5"));
    EXPECT_EQ(log()->field_box(3)->text(), subject);
    // Compaction says nothing; repair always reports what it found.
    const std::vector<std::u16string> expected =
        std::string(command) == "menu_datRECOV"
            ? std::vector<std::u16string>{u"データファイルに破損は見つかりませんでした。\r\nレコード : 5 件"}
            : std::vector<std::u16string>{};
    EXPECT_EQ(script_.messages(), expected) << command;
    script_.shown.clear();
    stop();
    fs::remove_all(data_dir());
  }
}

TEST_F(CompactionCommandTest, WithoutAnOpenFileNothingHappens) {
  fs::create_directories(data_dir());
  std::ofstream(data_file("Kel.mdb")) << "not a database";
  ASSERT_TRUE(start());
  // Dialogs shown while starting on the bad file are dropped here, so the check below covers the
  // two commands alone.
  script_.shown.clear();
  log()->action("menu_datCOMP")->trigger();
  log()->action("menu_datRECOV")->trigger();
  EXPECT_TRUE(script_.shown.empty());
  EXPECT_FALSE(fs::exists(home_dir() / "rec_m78.mdb"));
}

// Records the text the panel's step label shows each time it is painted.
class PaintedTexts : public QObject {
 public:
  QStringList texts;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      const QString text = static_cast<QLabel*>(watched)->text();
      if (texts.isEmpty() || texts.back() != text) texts << text;
    }
    return false;
  }
};

// The label of a step stands beside the panel's title while the panel shows, and is gone when it
// is hidden.
TEST_F(CompactionCommandTest, ThePanelShowsTheStepsLabelBesideItsTitle) {
  ProgressPanel panel;
  panel.resize(400, 160);
  PanelProgressView view(&panel);
  ProgressBar bar(view);
  bar.dsp_ProgressBar(ProgressBar::kStart, 100);
  bar.set_Label(std::u16string(search::kIndexBuildLabel));
  ASSERT_TRUE(panel.isVisible());
  QLabel* step = panel.step_label();
  EXPECT_EQ(step->text(), QString::fromStdU16String(std::u16string(search::kIndexBuildLabel)));
  EXPECT_TRUE(step->isVisible());
  const QLabel* title = panel.findChild<QLabel*>(QStringLiteral("Label6"));
  ASSERT_NE(title, nullptr);
  EXPECT_GE(step->geometry().left(), title->geometry().right());  // beside the title, not over it
  EXPECT_LE(step->geometry().right(), panel.rect().right());
  EXPECT_GE(step->width(), step->fontMetrics().horizontalAdvance(step->text()));  // the whole text shows
  bar.dsp_ProgressBar(50);
  EXPECT_EQ(panel.bar()->value(), 50);
  bar.dsp_ProgressBar(ProgressBar::kEnd);
  EXPECT_FALSE(panel.isVisible());
  EXPECT_TRUE(step->text().isEmpty());
}

// From the menu: the panel names each step of the run, the word index's last; the rebuilt file
// has a current index.
TEST_F(CompactionCommandTest, CompactionShowsItsStepsAndLeavesACurrentIndex) {
  const search::IndexPolicy saved = search::index_Policy();
  search::index_Policy() = {0, 5, 2, 1000};
  fs::create_directories(data_dir());
  add_mails(data_file("a.mdb"), japanese_mails());
  ASSERT_TRUE(start());
  log()->dbopen(utf8::to_utf16(data_file("a.mdb").string()));
  PaintedTexts painted;
  log()->progress_panel()->step_label()->installEventFilter(&painted);
  log()->action("menu_datCOMP")->trigger();
  EXPECT_FALSE(log()->progress_panel()->isVisible());
  EXPECT_TRUE(painted.texts.contains(QStringLiteral("データを圧縮しています")))
      << painted.texts.join(u',').toStdString();
  EXPECT_TRUE(painted.texts.contains(QString::fromStdU16String(std::u16string(search::kIndexBuildLabel))))
      << painted.texts.join(u',').toStdString();
  stop();
  {
    db::Database data = db::Database::open(data_file("a.mdb"), db::OpenOptions{.read_only = true});
    const search::IndexState state = search::read_IndexState(*data.connection());
    EXPECT_TRUE(state.present);
    EXPECT_EQ(state.indexed_to, 5);
  }
  search::index_Policy() = saved;
}

}  // namespace
}  // namespace kel::ui::test
