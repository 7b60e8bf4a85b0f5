// "データの圧縮(&C)" and "データの修復(&R)" from the menu: the scratch file shown meanwhile, the
// rebuilt file and its backup, the search cleared and the view back on its record.

#include <QAction>
#include <QApplication>
#include <fstream>

#include "jcode/utf8.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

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
  script_.shown.clear();
  log()->action("menu_datCOMP")->trigger();
  log()->action("menu_datRECOV")->trigger();
  EXPECT_TRUE(script_.shown.empty());
  EXPECT_FALSE(fs::exists(home_dir() / "rec_m78.mdb"));
}

}  // namespace
}  // namespace kel::ui::test
