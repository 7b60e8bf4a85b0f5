/*
 * Drives the data file object through the life of a file: start, opening, tree listing, creation,
 * deletion and closing, with real files in a test directory. Answers and inputs for the user
 * interface stand in ui_ before a call, and the messages, questions and prompts it raised are read
 * back afterwards. What a call did is judged by three things together: the files on disk, the
 * recent file list in settings_, and the state the object reports, such as bound path and caption.
 * Several tests are one sequence in which a later step relies on the list, folder or open file
 * that earlier steps left.
 */
#include <gtest/gtest.h>

#include "app/recent_files.h"
#include "data_files_fixture.h"
#include "db/messages.h"

namespace kel::datafiles::test {
using namespace kel::db;
using namespace kel::db::test;
namespace {

using Lifecycle = DataFilesTest;

TEST_F(Lifecycle, FirstStartCreatesTheDefaultDataFileFromTheTemplate) {
  files_->open_StartFile();
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_TRUE(fs::exists(data_fs("Kel.mdb")));
  EXPECT_TRUE(files_->is_open());
  EXPECT_EQ(files_->bound_path(), data_path("Kel.mdb"));
  EXPECT_EQ(settings_.recentFiles[0], data_path("Kel.mdb"));
  EXPECT_EQ(settings_.recentFiles.currentRecent, 0);
  EXPECT_EQ(files_->caption(), u"KelKel [ Kel ] ");
  EXPECT_EQ(files_->seldata(), u"Kel");
  EXPECT_TRUE(files_->templateDb().is_open());
  EXPECT_TRUE(files_->formatSet().is_open());
  EXPECT_TRUE(files_->nameSet().is_open());
}

// Both previous files are copies of the template, so only their place can keep them from being
// reopened. A subfolder of the data folder counts as outside too.
TEST_F(Lifecycle, AFileOutsideTheDataFolderIsNotReopenedAtStart) {
  make_data_file("Kel.mdb");
  fs::create_directories(dir_ / "data" / "sub");
  copy_template(dir_ / "data" / "sub" / "x.mdb");
  copy_template(dir_ / "elsewhere" / "y.mdb");
  for (const std::u16string& previous : {dir_.u16("data/sub/x.mdb"), dir_.u16("elsewhere/y.mdb")}) {
    // The list starts afresh for each path; otherwise the second pass would begin with the entries
    // the first one left.
    settings_.recentFiles = RecentFiles{};
    settings_.recentFiles[0] = previous;
    settings_.recentFiles[1] = dir_.u16("other.mdb");
    files_->open_StartFile();
    EXPECT_EQ(files_->bound_path(), data_path("Kel.mdb"));
    // The default file's path takes the old entry's place at the top.
    EXPECT_EQ(settings_.recentFiles[0], data_path("Kel.mdb"));
    // The second entry keeps its place: the old top entry was replaced, not pushed down to index
    // 1.
    EXPECT_EQ(settings_.recentFiles[1], dir_.u16("other.mdb"));
    files_->close_DataFile();
  }
  EXPECT_TRUE(ui_.messages.empty());
}

// The list goes from [broken, good] to [good, ""]: the failing entry is removed, and the one that
// opens is not entered a second time.
TEST_F(Lifecycle, ARecentFileThatNoLongerOpensIsDroppedAndTheNextTried) {
  write_bytes(data_fs("broken.mdb"), "not a database");
  make_data_file("good.mdb");
  settings_.recentFiles[0] = data_path("broken.mdb");
  settings_.recentFiles[1] = data_path("good.mdb");
  files_->open_StartFile();
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0], cannot_open_message(data_path("broken.mdb")));
  EXPECT_EQ(files_->bound_path(), data_path("good.mdb"));
  EXPECT_EQ(settings_.recentFiles[0], data_path("good.mdb"));
  EXPECT_EQ(settings_.recentFiles[1], u"");
}

// The default file is the last resort, so a failure on it must end the attempts. Exactly one
// message shows that it was tried once; a further try would add another.
TEST_F(Lifecycle, ABrokenDefaultFileIsTriedOnceThenTheProgramStartsWithoutADataFile) {
  struct Row {
    std::string what;
    std::function<void()> make;
    std::u16string message;
  };
  const Row rows[] = {
      {"not a database", [&] { write_bytes(data_fs("Kel.mdb"), "garbage"); },
       cannot_open_message(data_path("Kel.mdb"))},
      {"not a data file",
       [&] {
         copy_template(data_fs("Kel.mdb"));
         Database db = Database::open(data_fs("Kel.mdb"));
         // Still a sound SQLite file, but "ログ" is now a table with two columns instead of the
         // template's view. It therefore gets past opening and is refused by the data file test,
         // which has its own message.
         db.execute("DROP VIEW \"ログ\"; CREATE TABLE \"ログ\" (\"ID\" INTEGER PRIMARY KEY, \"件名\" TEXT)");
       },
       not_a_data_file_message(data_path("Kel.mdb"))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // On the first pass there is nothing to remove; fs::remove then returns false and does not
    // throw.
    fs::remove(data_fs("Kel.mdb"));
    row.make();
    ui_.messages.clear();
    settings_.recentFiles = RecentFiles{};
    files_->open_StartFile();  // must return
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0], row.message);
    EXPECT_FALSE(files_->is_open());
    EXPECT_EQ(settings_.recentFiles.currentRecent, -1);
    EXPECT_EQ(settings_.recentFiles[0], u"");
    EXPECT_TRUE(fs::exists(data_fs("Kel.mdb")));  // left as it was
  }
}

TEST_F(Lifecycle, WithoutTemplateTheProgramStartsWithoutADataFile) {
  fs::remove(dir_ / "home" / "Kel.org");
  files_->open_StartFile();
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0], kTemplateMissingMessage);
  // The text is also spelled out here, since comparing with the constant alone would still pass if
  // the constant's wording changed.
  EXPECT_EQ(
      ui_.messages[0],
      u"Kel.org　がありません。\rこのファイルはセットアップ時に添付され\rています｡圧縮ファイルを解凍しファイルを\r"
      u"ＫＥｌＫｅｌ．ＥＸＥと同じホルダにコピーしてください｡ \r");
  EXPECT_FALSE(files_->is_open());
  EXPECT_FALSE(fs::exists(data_fs("Kel.mdb")));
}

// The steps build on each other: the list grows to [fresh, Kel], and the refused files are then
// checked against that state. Messages pile up as well, which is why the last one is looked at.
TEST_F(Lifecycle, DbopenCreatesMissingFilesAndRefusesOthers) {
  files_->open_StartFile();
  // A path that does not exist becomes a new data file.
  EXPECT_TRUE(files_->dbopen(data_path("fresh.mdb")));
  EXPECT_TRUE(fs::exists(data_fs("fresh.mdb")));
  EXPECT_EQ(files_->bound_path(), data_path("fresh.mdb"));
  EXPECT_EQ(settings_.recentFiles[0], data_path("fresh.mdb"));
  EXPECT_EQ(settings_.recentFiles[1], data_path("Kel.mdb"));

  // Wrong extension: message, the open file stays open.
  EXPECT_FALSE(files_->dbopen(data_path("notes.txt")));
  EXPECT_EQ(ui_.messages.back(), data_path("notes.txt") + u"\r拡張子が違います。データファイルではありません｡");
  EXPECT_TRUE(files_->is_open());

  // A refused file: message, taken out of the list, check mark back on the previous entry, the
  // previous file closed.
  write_bytes(data_fs("broken.MDB"), "garbage");
  // The upper-case extension passes the extension check, so the refusal comes from opening the
  // file and, unlike with the wrong extension, the previous file is closed by then.
  EXPECT_FALSE(files_->dbopen(data_path("broken.MDB")));
  EXPECT_EQ(ui_.messages.back(), cannot_open_message(data_path("broken.MDB")));
  EXPECT_FALSE(files_->is_open());
  EXPECT_EQ(settings_.recentFiles[0], data_path("fresh.mdb"));
  EXPECT_EQ(settings_.recentFiles.currentRecent, 0);
  EXPECT_TRUE(settings_.recentFiles.checked[1]);

  // A refused file still names itself in the caption.
  copy_template(data_fs("nosender.mdb"));
  {
    // The inner block ends this connection before dbopen works on the same file.
    Database db = Database::open(data_fs("nosender.mdb"));
    db.execute("DROP VIEW \"ログ\"; CREATE TABLE \"ログ\" (\"ID\" INTEGER PRIMARY KEY, \"件名\" TEXT)");
  }
  EXPECT_FALSE(files_->dbopen(data_path("nosender.mdb")));
  EXPECT_EQ(files_->caption(), u"KelKel [ nosender ] ");
}

// The order ALPHA, beta, Gamma ignores letter case; by plain character codes Gamma would come
// before beta.
TEST_F(Lifecycle, TheTreeListsMdbFilesOfTheDataFolderInAnyLetterCase) {
  std::vector<TreeEntry> empty = files_->TreeView();
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_TRUE(empty[0].is_root);
  EXPECT_EQ(empty[0].text, settings_.DataHld);

  make_data_file("beta.mdb");
  copy_template(data_fs("ALPHA.MDB"));
  copy_template(data_fs("Gamma.Mdb"));
  write_bytes(data_fs("notes.txt"), "x");
  fs::create_directories(dir_ / "data" / "sub");
  copy_template(dir_ / "data" / "sub" / "hidden.mdb");
  // A folder whose name ends in .mdb must not be taken for a data file.
  fs::create_directories(dir_ / "data" / "folder.mdb");
  ASSERT_TRUE(files_->dbopen(data_path("beta.mdb")));
  ASSERT_TRUE(fs::exists(data_fs("beta.mdb-wal")));  // the open file's journal is no data file

  std::vector<TreeEntry> tree = files_->TreeView();
  // The root and three files: neither the file in the subfolder, the folder named like a data
  // file, the text file nor the journal is listed.
  ASSERT_EQ(tree.size(), 4u);
  EXPECT_EQ(tree[1].text, u"ALPHA");
  EXPECT_EQ(tree[1].path, data_path("ALPHA.MDB"));
  EXPECT_EQ(tree[2].text, u"beta");
  EXPECT_EQ(tree[3].text, u"Gamma");
  // The node number counts from 1 with the root as 1, so beta at index 2 gives 3. With no file
  // open the result is 0.
  EXPECT_EQ(files_->select_TreeNode(tree), 3);
  // Opening a node by its real name works on a file system that keeps case.
  ASSERT_TRUE(files_->dbopen(tree[1].path));
  EXPECT_EQ(files_->select_TreeNode(files_->TreeView()), 2);
  files_->close_DataFile();
  EXPECT_EQ(files_->select_TreeNode(files_->TreeView()), 0);
}

// The outside folder follows the data folder's files as a second root, with the open file below
// it: root, Kel, outside root, x. The open file is thus node 4.
TEST_F(Lifecycle, TheTreeListsAnOpenFileFromElsewhereUnderItsOwnFolder) {
  make_data_file("Kel.mdb");
  fs::create_directories(dir_ / "elsewhere");
  copy_template(dir_ / "elsewhere" / "x.mdb");
  ASSERT_TRUE(files_->dbopen(dir_.u16("elsewhere") + u"/x.mdb"));
  std::vector<TreeEntry> tree = files_->TreeView();
  ASSERT_EQ(tree.size(), 4u);
  EXPECT_EQ(tree[1].text, u"Kel");
  EXPECT_TRUE(tree[2].is_root && tree[2].outside);
  EXPECT_EQ(tree[2].text, dir_.u16("elsewhere") + u"/");
  EXPECT_FALSE(tree[3].is_root);
  EXPECT_TRUE(tree[3].outside);
  EXPECT_EQ(tree[3].text, u"x");
  EXPECT_EQ(files_->select_TreeNode(tree), 4);
  // Back in the data folder the folder from elsewhere is gone.
  ASSERT_TRUE(files_->dbopen(data_path("Kel.mdb")));
  tree = files_->TreeView();
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(files_->select_TreeNode(tree), 2);
}

// The name is what follows the last slash or backslash, up to its first dot: "x/y/ghi.doc.txt"
// gives "ghi". Nothing is left of "..." or "x\", which brings the empty name message, while an
// empty input or a cancel ends silently. The rows share one folder, so their order matters: the
// plain "abc" is refused because the first row created abc.mdb.
TEST_F(Lifecycle, NewDataFileNames) {
  struct Row {
    std::optional<std::u16string> answer;
    std::string created;  // "" = nothing
    std::u16string message;
  };
  copy_template(data_fs("Taken.mdb"));
  const Row rows[] = {
      {u"abc.txt", "abc.mdb", u""},
      {u"x\\y\\def", "def.mdb", u""},
      {u"x/y/ghi.doc.txt", "ghi.mdb", u""},
      {u"日本語の名前", "日本語の名前.mdb", u""},
      {u"abc", "", u"abc　は作成済みです。"},
      {u"taken", "", u"taken　は作成済みです。"},  // names compare without regard to case
      {u"...", "", std::u16string(kEmptyDataNameMessage)},
      {u"x\\", "", std::u16string(kEmptyDataNameMessage)},
      {std::u16string(300, u'n'), "", cannot_create_message(std::u16string(300, u'n'))},
      {u"", "", u""},
      {std::nullopt, "", u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer ? utf8::from_utf16(*row.answer) : "cancel");
    ui_.messages.clear();
    // The entry count also reveals a file left behind under an unexpected name, which a check for
    // one path would miss.
    auto before = std::distance(fs::directory_iterator(dir_ / "data"), {});
    ui_.inputs.push_back(row.answer);
    std::optional<std::u16string> made = files_->new_DataFile();
    EXPECT_EQ(ui_.prompts.back(), u"新規データを作成します。\r\nデータ名を入力して下さい。");
    if (row.created.empty()) {
      EXPECT_FALSE(made);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "data"), {}), before);
    } else {
      ASSERT_TRUE(made);
      EXPECT_EQ(*made, data_path(row.created));
      EXPECT_TRUE(fs::exists(data_fs(row.created)));
    }
    if (row.message.empty())
      EXPECT_TRUE(ui_.messages.empty());
    else
      EXPECT_EQ(ui_.messages, std::vector<std::u16string>{row.message});
  }
}

// The question comes first and the refusal for a file in use only after Yes. The entries are
// references into the tree vector, which must therefore outlive them and not be reassigned.
TEST_F(Lifecycle, TheOpenDataFileIsNeverDeleted) {
  make_data_file("open.mdb");
  make_data_file("other.mdb");
  ASSERT_TRUE(files_->dbopen(data_path("open.mdb")));
  std::vector<TreeEntry> tree = files_->TreeView();
  ASSERT_EQ(tree.size(), 3u);
  const TreeEntry& open = tree[1];
  const TreeEntry& other = tree[2];

  ui_.answers = {Answer::Yes};
  EXPECT_FALSE(files_->delete_DataFile(open));
  EXPECT_EQ(ui_.questions.back(), u"選択されているデータを削除してもよろしいですか？");
  EXPECT_EQ(ui_.messages.back(),
            u"open　を削除することができません。\r\n\r\n使用中のデータは削除することはできません。");
  EXPECT_TRUE(fs::exists(data_fs("open.mdb")));
  EXPECT_TRUE(files_->is_open());
  // The refused deletion left the open record set usable, with its records still there.
  EXPECT_EQ(files_->baseSet().record_count(), 3);

  ui_.answers = {Answer::No};
  EXPECT_FALSE(files_->delete_DataFile(other));
  EXPECT_TRUE(fs::exists(data_fs("other.mdb")));

  ui_.answers = {Answer::Yes};
  write_bytes(data_fs("other.mdb-wal"), "journal left by a crash");
  EXPECT_TRUE(files_->delete_DataFile(other));
  EXPECT_FALSE(fs::exists(data_fs("other.mdb")));
  EXPECT_FALSE(fs::exists(data_fs("other.mdb-wal")));  // never picked up by a new file of that name
  EXPECT_EQ(files_->seldata(), u"open");
}

// SQLite looks for journals by the data file's name, so leftovers beside a new file could be
// applied to it. A count of 0 records and no message show that the new file holds just what the
// template gave it.
TEST_F(Lifecycle, ANewFileNeverPicksUpAnOldJournal) {
  // Journal files of an earlier file of the same name, left by a crash.
  write_bytes(data_fs("Kel.mdb-wal"), std::string(8192, '\x37'));
  write_bytes(data_fs("Kel.mdb-journal"), std::string(4096, '\x11'));
  files_->open_StartFile();
  ASSERT_TRUE(files_->is_open());
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(files_->baseSet().record_count(), 0);
  // Only this journal is checked for absence: the open file may by now have a -wal of its own
  // under the same name.
  EXPECT_FALSE(fs::exists(data_fs("Kel.mdb-journal")));
}

TEST_F(Lifecycle, CloseLeavesOnlyTheDataFile) {
  make_data_file("one.mdb");
  ASSERT_TRUE(files_->dbopen(data_path("one.mdb")));
  files_->close_DataFile();
  EXPECT_FALSE(files_->is_open());
  EXPECT_EQ(files_->bound_path(), u"");
  for (const char* side : {"one.mdb-wal", "one.mdb-shm", "one.mdb-journal"}) EXPECT_FALSE(fs::exists(data_fs(side)));
  // The template in the home folder is a database opened along with the data file, and it must not
  // leave a journal behind either.
  EXPECT_FALSE(fs::exists(dir_ / "home" / "Kel.org-wal"));
}

}  // namespace
}  // namespace kel::datafiles::test
