/*
 * Checks the list of recently opened files and the menu made from it. A path at index i of entries
 * belongs to menu item i + 1, since item 0 is a fixed entry; currentRecent holds the index of the
 * open file, or -1, and checkedRecentItem the item number. Adding, removing and checking must keep
 * these two and the check marks in step, which is why the tests look at them together. Only the
 * first kRecentUsed entries carry paths, and the last slot stays empty.
 */
#include "app/recent_files.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace kel {
namespace {

// Writes the entries directly, without add_RecentFile, so a test can start from gaps and orders of
// its choice. An empty string leaves a gap, and there must not be more paths than entries.
RecentFiles list_of(std::initializer_list<std::u16string> paths) {
  RecentFiles list;
  int i = 0;
  for (const std::u16string& p : paths) list.entries[i++] = p;
  return list;
}

// Empty entries are skipped, so the result shows the order but not whether gaps remain; a test
// about gaps must also look at the indexes.
std::vector<std::u16string> used_entries(const RecentFiles& list) {
  std::vector<std::u16string> out;
  for (int i = 0; i < kRecentUsed; ++i) {
    if (!list.entries[i].empty()) out.push_back(list.entries[i]);
  }
  return out;
}

// Menu entries carrying a check mark.
std::vector<int> checked_items(const RecentFiles& list) {
  std::vector<int> out;
  for (int i = 0; i < kRecentMenuEntries; ++i) {
    if (list.checked[i]) out.push_back(i);
  }
  return out;
}

// Gives a different path for each n: 0 is /d/fileA.mdb, 24 is /d/fileY.mdb.
std::u16string path_n(int n) { return u"/d/file" + std::u16string(1, static_cast<char16_t>(u'A' + n)) + u".mdb"; }

TEST(AddRecentFile, Cases) {
  RecentFiles full;
  for (int i = 0; i < kRecentUsed; ++i) full.entries[i] = path_n(i);
  // The expected list is the new path followed by old entries 0 to 18, so the former entry 19 is
  // the one that falls out.
  std::vector<std::u16string> full_after{u"/d/new.mdb"};
  for (int i = 0; i < kRecentUsed - 1; ++i) full_after.push_back(path_n(i));

  struct Case {
    const char* name;
    RecentFiles before;
    std::u16string path;
    std::vector<std::u16string> after;
  };
  // A path that differs only in letter case is the same file: it moves to the top and takes the
  // new spelling. A gap absorbs the shift, so the entries behind it stay where they are.
  const Case cases[] = {
      {"first path into an empty list", RecentFiles{}, u"/d/a.mdb", {u"/d/a.mdb"}},
      {"new path goes on top",
       list_of({u"/d/a.mdb", u"/d/b.mdb"}),
       u"/d/c.mdb",
       {u"/d/c.mdb", u"/d/a.mdb", u"/d/b.mdb"}},
      {"same path moves to the top",
       list_of({u"/d/a.mdb", u"/d/b.mdb", u"/d/c.mdb"}),
       u"/d/c.mdb",
       {u"/d/c.mdb", u"/d/a.mdb", u"/d/b.mdb"}},
      {"other letter case moves to the top with the new case",
       list_of({u"/d/a.mdb", u"/d/Log.MDB", u"/d/c.mdb"}),
       u"/D/log.mdb",
       {u"/D/log.mdb", u"/d/a.mdb", u"/d/c.mdb"}},
      {"full-width letters compare without case",
       list_of({u"/d/ａ.mdb", u"/d/Ｌｏｇ.mdb"}),
       u"/d/ｌＯＧ.mdb",
       {u"/d/ｌＯＧ.mdb", u"/d/ａ.mdb"}},
      {"already on top", list_of({u"/d/a.mdb", u"/d/b.mdb"}), u"/d/a.mdb", {u"/d/a.mdb", u"/d/b.mdb"}},
      {"first empty entry is used, a gap closes",
       list_of({u"/d/a.mdb", u"", u"/d/c.mdb"}),
       u"/d/n.mdb",
       {u"/d/n.mdb", u"/d/a.mdb", u"/d/c.mdb"}},
      {"the 21st path drops entry 19", full, u"/d/new.mdb", full_after},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecentFiles list = c.before;
    // Two marks are set but checkedRecentItem names only item 3, so clearing just the recorded
    // item would leave the mark on 5 behind.
    list.checked[5] = true;  // stale marks are all cleared
    list.checkedRecentItem = 3;
    list.checked[3] = true;
    add_RecentFile(list, c.path);
    EXPECT_EQ(used_entries(list), c.after);
    EXPECT_EQ(list.entries[kRecentSlots - 1], u"");
    EXPECT_EQ(list.currentRecent, 0);
    EXPECT_EQ(list.checkedRecentItem, 1);
    EXPECT_EQ(checked_items(list), std::vector<int>{1});
  }
}

// After 25 additions the newest path, number 24, is at index 0 and index 19 holds number 24 - 19 =
// 5; numbers 0 to 4 have dropped out. The set has kRecentUsed members only if no path is there
// twice.
TEST(AddRecentFile, DroppedEntryIsTheOldestAndTheListNeverGrows) {
  RecentFiles list;
  for (int i = 0; i < 25; ++i) add_RecentFile(list, path_n(i));
  EXPECT_EQ(list.entries[0], path_n(24));
  EXPECT_EQ(list.entries[kRecentUsed - 1], path_n(5));
  EXPECT_EQ(list.entries[kRecentSlots - 1], u"");
  EXPECT_EQ(std::set<std::u16string>(list.entries.begin(), list.entries.begin() + kRecentUsed).size(),
            static_cast<std::size_t>(kRecentUsed));
}

// Removing the open file leaves nothing open, with index -1, item 0 and no mark. Unlike adding,
// removing compares letter case exactly, so /D/A.MDB does not remove /d/a.mdb.
TEST(RemoveRecentFile, Cases) {
  struct Case {
    const char* name;
    RecentFiles before;
    int current;
    std::u16string path;
    std::vector<std::u16string> after;
    int current_after;
    std::vector<int> checked_after;
  };
  const RecentFiles abc = list_of({u"/d/a.mdb", u"/d/b.mdb", u"/d/c.mdb"});
  const Case cases[] = {
      {"the open file failed", abc, 0, u"/d/a.mdb", {u"/d/b.mdb", u"/d/c.mdb"}, -1, {}},
      {"another entry; the open index stays", abc, 0, u"/d/b.mdb", {u"/d/a.mdb", u"/d/c.mdb"}, 0, {1}},
      {"the middle entry while it is open", abc, 1, u"/d/b.mdb", {u"/d/a.mdb", u"/d/c.mdb"}, -1, {}},
      {"letter case must match exactly", abc, 0, u"/D/A.MDB", {u"/d/a.mdb", u"/d/b.mdb", u"/d/c.mdb"}, 0, {1}},
      {"not in the list", abc, 2, u"/d/x.mdb", {u"/d/a.mdb", u"/d/b.mdb", u"/d/c.mdb"}, 2, {3}},
      {"nothing open", abc, -1, u"/d/c.mdb", {u"/d/a.mdb", u"/d/b.mdb"}, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecentFiles list = c.before;
    // Turns the index into a menu item; -1 becomes item 0, which stands for nothing open.
    check_RecentItem(list, c.current + 1);
    remove_RecentFile(list, c.path);
    EXPECT_EQ(used_entries(list), c.after);
    EXPECT_EQ(list.currentRecent, c.current_after);
    EXPECT_EQ(checked_items(list), c.checked_after);
    EXPECT_EQ(list.checkedRecentItem, c.current_after + 1);
  }
}

// Starts from a full list, where the shift has to run to the very end: the path from index 19
// lands at 18 and index 19 becomes empty instead of keeping a second copy.
TEST(RemoveRecentFile, LastEntryEmptiesAndTheRestClosesUp) {
  RecentFiles list;
  for (int i = 0; i < kRecentUsed; ++i) list.entries[i] = path_n(i);
  remove_RecentFile(list, path_n(0));
  EXPECT_EQ(list.entries[0], path_n(1));
  EXPECT_EQ(list.entries[kRecentUsed - 2], path_n(kRecentUsed - 1));
  EXPECT_EQ(list.entries[kRecentUsed - 1], u"");
}

TEST(CheckRecentItem, MovesTheOneCheckMark) {
  struct Step {
    int item;
    int current_after;
    std::vector<int> checked_after;
  };
  // The steps share one list, so each starts from the state the step before left. Item 0 clears
  // the mark, while 21 and -1 are out of range and change nothing, which is why the result of item
  // 20 is still expected after them.
  const Step steps[] = {{1, 0, {1}}, {4, 3, {4}}, {0, -1, {}}, {20, 19, {20}}, {21, 19, {20}}, {-1, 19, {20}}};
  RecentFiles list;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.item);
    check_RecentItem(list, s.item);
    EXPECT_EQ(list.currentRecent, s.current_after);
    EXPECT_EQ(checked_items(list), s.checked_after);
  }
}

TEST(CompactRecentFiles, DeletedFilesArePackedOutKeepingOrder) {
  struct Case {
    const char* name;
    RecentFiles before;
    std::set<std::u16string> existing;
    std::vector<std::u16string> after;
  };
  const Case cases[] = {
      {"deleted between survivors",
       list_of({u"/a", u"/gone1", u"/b", u"/gone2", u"/c"}),
       {u"/a", u"/b", u"/c"},
       {u"/a", u"/b", u"/c"}},
      {"gaps close up", list_of({u"", u"/a", u"", u"/b"}), {u"/a", u"/b"}, {u"/a", u"/b"}},
      {"nothing exists any more", list_of({u"/x", u"/y"}), {}, {}},
      {"all exist", list_of({u"/c", u"/b", u"/a"}), {u"/a", u"/b", u"/c"}, {u"/c", u"/b", u"/a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecentFiles list = c.before;
    // The caller supplies the test for existence, so a set of names can stand for the disk here.
    compact_RecentFiles(list, [&](const std::u16string& p) { return c.existing.count(p) > 0; });
    EXPECT_EQ(used_entries(list), c.after);
    // used_entries would hide a gap, so the positions are compared too: the survivors must fill
    // the list from index 0 without holes.
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(list.entries[i], c.after[i]);
  }
}

// Only the open entry moves. With index 2 open, /c goes to the top, /a and /b each go down by one
// and /d stays; with -1 nothing moves.
TEST(MoveCurrentRecentToTop, Cases) {
  struct Case {
    const char* name;
    int current;
    std::vector<std::u16string> after;
  };
  const Case cases[] = {
      {"third entry open", 2, {u"/c", u"/a", u"/b", u"/d"}},
      {"top entry open", 0, {u"/a", u"/b", u"/c", u"/d"}},
      {"nothing open", -1, {u"/a", u"/b", u"/c", u"/d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecentFiles list = list_of({u"/a", u"/b", u"/c", u"/d"});
    list.currentRecent = static_cast<std::int16_t>(c.current);
    move_CurrentRecentToTop(list);
    EXPECT_EQ(used_entries(list), c.after);
  }
}

TEST(RecentDisplayName, Cases) {
  struct Case {
    const char* name;
    std::u16string path;
    std::u16string dataFolder;
    std::u16string expected;
  };
  // The name loses the data folder at the front and the four characters of the extension at the
  // end. The folder is cut by length, not by position: /home/u/data/ has 13 characters, and
  // /x/home/u/data/Log.mdb without its first 13 is a/Log.mdb. If fewer than four characters
  // remain, the name is empty.
  const Case cases[] = {
      {"inside the data folder", u"/home/u/data/Kel.mdb", u"/home/u/data/", u"Kel"},
      {"data folder in other letter case", u"/HOME/U/Data/Kel.mdb", u"/home/u/data/", u"Kel"},
      {"subfolder of the data folder", u"/home/u/data/old/Log.mdb", u"/home/u/data/", u"old/Log"},
      {"outside the data folder", u"/mnt/x/Log.mdb", u"/home/u/data/", u"/mnt/x/Log"},
      {"Japanese name", u"/home/u/data/受信ログ.mdb", u"/home/u/data/", u"受信ログ"},
      {"data folder occurring later in the path is cut by its length", u"/x/home/u/data/Log.mdb", u"/home/u/data/",
       u"a/Log"},
      {"too short for an extension", u"/home/u/data/a", u"/home/u/data/", u""},
      {"empty data folder", u"/a/b.mdb", u"", u"/a/b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(recent_DisplayName(c.path, c.dataFolder), c.expected);
  }
}

TEST(ShowRecentMenu, CaptionsVisibilityAndAccelerators) {
  RecentFiles list;
  for (int i = 0; i < kRecentUsed; ++i) list.entries[i] = u"/data/log" + std::u16string(1, u'a' + i) + u".mdb";
  // Makes a hole at index 3, which is menu item 4, to show that an empty entry is hidden without
  // moving the items after it.
  list.entries[3].clear();
  check_RecentItem(list, 2);

  struct Case {
    const char* name;
    int historyCount;
    int item;  // menu entry mnuFileArray item
    RecentMenuItem expected;
  };
  // The digit after & is the access key; items 10 and 20 both get 0. The history count is the last
  // item that may show, so with 5 item 5 is visible and item 6 is not. Item 0 has the caption "-"
  // and does not come from the list.
  const Case cases[] = {
      {"first entry", 20, 1, {true, u"&1 loga", false}},
      {"checked entry", 20, 2, {true, u"&2 logb", true}},
      {"empty entry is hidden", 20, 4, {false, u"", false}},
      {"ninth entry", 20, 9, {true, u"&9 logi", false}},
      {"tenth entry gets &0", 20, 10, {true, u"&0 logj", false}},
      {"twentieth entry gets &0", 20, 20, {true, u"&0 logt", false}},
      {"beyond the history count", 5, 6, {false, u"", false}},
      {"last within the history count", 5, 5, {true, u"&5 loge", false}},
      {"history count 0 hides all", 0, 1, {false, u"", false}},
      {"design-time entry", 5, 0, {true, u"-", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The data folder is given in capitals, so the short captions also depend on its being matched
    // without letter case.
    const auto menu = show_RecentMenu(list, u"/DATA/", c.historyCount);
    EXPECT_EQ(menu[c.item], c.expected);
  }
}

}  // namespace
}  // namespace kel
