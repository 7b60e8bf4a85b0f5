// Where the file and folder dialogs start: the home folder first, then the folder of the last file
// of the same kind, kept in the settings store across runs.

#include <QApplication>
#include <QDir>
#include <fstream>
#include <functional>

#include "app/store/settings_store.h"
#include "ui/editor/editor_window.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

class StartFolderTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    saved_home_ = qgetenv("HOME");
    fs::create_directories(root_ / "user");
    qputenv("HOME", QByteArray::fromStdString((root_ / "user").string()));
  }
  void TearDown() override {
    if (Editor* editor = existing_Editor()) delete editor;
    qputenv("HOME", saved_home_);
    UiTest::TearDown();
  }
  QString path(const fs::path& p) const { return QString::fromStdString(p.string()); }
  // The folder the last shown dialog started in.
  std::string last_start() const { return script_.shown.back().folder.toStdString(); }

  QByteArray saved_home_;
};

TEST_F(StartFolderTest, DialogsStartAtHomeThenWhereTheLastFileOfTheirKindWasChosen) {
  fs::create_directories(root_ / "texts");
  std::ofstream(root_ / "texts" / "a.txt") << "x";
  fs::create_directories(root_ / "mail");
  std::ofstream(root_ / "mail" / "box.mbox") << "";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(root_ / "maildirs" / "inbox" / sub);
  fs::create_directories(data_dir());
  add_mails(data_file("Kel.mdb"), {});  // the import commands need an open data file
  ASSERT_TRUE(start());
  ASSERT_TRUE(log()->data_file_open());
  Editor* editor = show_Text(log()->display(), frame(), QStringLiteral("x"));
  const std::string home = (root_ / "user").string();
  struct Case {
    const char* kind;
    std::function<void(std::optional<QString>)> choose;  // runs the dialog with that answer
    fs::path chosen;
    fs::path remembered;
  } const cases[] = {
      {"editor open",
       [&](std::optional<QString> answer) {
         script_.answer_file(answer);
         editor->menu_open_Click();
       },
       root_ / "texts" / "a.txt", root_ / "texts"},
      {"mbox",
       [&](std::optional<QString> answer) {
         script_.answer_file(answer);
         log()->import_SourceCommand(false);
       },
       root_ / "mail" / "box.mbox", root_ / "mail"},
      {"maildir",
       [&](std::optional<QString> answer) {
         script_.answer_folder(answer);
         log()->import_SourceCommand(true);
       },
       root_ / "maildirs" / "inbox", root_ / "maildirs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    c.choose(std::nullopt);
    EXPECT_EQ(last_start(), home);  // nothing chosen yet: the home folder, not the working folder
    c.choose(path(c.chosen));       // the import commands then run on what was chosen
    c.choose(std::nullopt);
    EXPECT_EQ(last_start(), c.remembered.string());
  }
  // The save dialog shares the editor's place; each kind keeps its own.
  script_.answer_save(std::nullopt);
  editor->menu_save_Click();
  EXPECT_EQ(last_start(), (root_ / "texts").string());

  // Kept in the settings store: the next run starts there too, unless the folder is gone.
  delete editor;
  ASSERT_TRUE(restart());
  editor = show_Text(log()->display(), frame(), QStringLiteral("x"));
  cases[0].choose(std::nullopt);
  EXPECT_EQ(last_start(), (root_ / "texts").string());
  EXPECT_EQ(read_LastFolder("Mbox"), (root_ / "mail").u16string());
  fs::remove_all(root_ / "texts");
  cases[0].choose(std::nullopt);
  EXPECT_EQ(last_start(), home);
  EXPECT_EQ(script_.pending(), 0u);
}

}  // namespace
}  // namespace kel::ui::test
