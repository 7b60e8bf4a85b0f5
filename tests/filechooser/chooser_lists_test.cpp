// The chooser's lists on a temporary tree: places with media folders, folders and data files in
// any letter case, the joined result, where the chooser starts.

#include "filechooser/chooser_lists.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "jcode/utf8.h"

namespace kel::filechooser {
namespace {

namespace fs = std::filesystem;

std::u16string u16(const fs::path& p) { return utf8::to_utf16(p.string()); }

class ChooserLists : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kelkel_chooser_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    // Media folders come both one level down, as cdrom, and two, under a user's name; .hidden is
    // there to be left out of the lists.
    for (const char* dir : {"home/alice/data/sub", "home/alice/.hidden", "media/alice/USB", "media/alice/CARD",
                            "media/cdrom", "mnt/backup"})
      fs::create_directories(root / dir);
    // Three data files in different letter cases, then names that must not be listed: another
    // extension, a further suffix, and .mdb with no name before it.
    for (const char* file : {"a.mdb", "B.MDB", "c.Mdb", "notes.txt", "d.mdb.bak", ".mdb"})
      std::ofstream(root / "home/alice/data" / file) << "x";
    // A folder named like a data file must appear among the folders only.
    fs::create_directories(root / "home/alice/data/folder.mdb");
    roots.home = u16(root / "home/alice");
    // The trailing slash is deliberate: the places and the start folder are expected without it.
    roots.data_folder = u16(root / "home/alice/data") + u"/";
    roots.media_roots = {u16(root / "media"), u16(root / "mnt")};
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
  PlaceRoots roots;
};

TEST_F(ChooserLists, PlacesAreRootHomeMediaAndTheDataFolder) {
  const auto places = list_Places(roots);
  std::vector<std::u16string> paths;
  for (const Place& p : places) paths.push_back(p.path);
  // media/alice is replaced by the folders inside it, while media/cdrom is listed itself.
  EXPECT_EQ(paths, (std::vector<std::u16string>{u"/", u16(root / "home/alice"), u16(root / "media/alice/CARD"),
                                                u16(root / "media/alice/USB"), u16(root / "media/cdrom"),
                                                u16(root / "mnt/backup"), u16(root / "home/alice/data")}));
  EXPECT_EQ(places[1].label, u"ホーム (" + u16(root / "home/alice") + u")");
  // This folder lies under /, home and the data folder; the deepest of them wins, at index 6.
  EXPECT_EQ(*place_Of(places, u16(root / "home/alice/data/sub")), 6u);
  EXPECT_EQ(*place_Of(places, u16(root / "home/alice/.hidden")), 1u);
  EXPECT_EQ(*place_Of(places, u"/usr"), 0u);
}

TEST_F(ChooserLists, FoldersAndDataFilesInAnyLetterCase) {
  std::error_code error;
  EXPECT_EQ(list_Subfolders(u16(root / "home/alice"), error), std::vector<std::u16string>{u"data"});
  EXPECT_FALSE(error);
  EXPECT_EQ(list_Subfolders(u16(root / "home/alice/data"), error),
            (std::vector<std::u16string>{u"folder.mdb", u"sub"}));
  // The order ignores letter case: by character code B.MDB would come before a.mdb.
  EXPECT_EQ(list_DataFiles(u16(root / "home/alice/data")), (std::vector<std::u16string>{u"a.mdb", u"B.MDB", u"c.Mdb"}));
  // A folder that cannot be read is reported through the error code, not by an exception.
  list_Subfolders(u16(root / "missing"), error);
  EXPECT_TRUE(error);
}

TEST_F(ChooserLists, PathsAndAncestors) {
  // The root already ends in a slash, so joining must not add a second one.
  EXPECT_EQ(join_ChosenPath(u"/", u"Kel.mdb"), u"/Kel.mdb");
  EXPECT_EQ(join_ChosenPath(u"/home/a", u"Kel.mdb"), u"/home/a/Kel.mdb");
  EXPECT_EQ(normal_Folder(u"/home/a///"), u"/home/a");
  EXPECT_EQ(normal_Folder(u""), u"/");
  EXPECT_EQ(folder_Ancestors(u"/home/a/b/"), (std::vector<std::u16string>{u"/", u"/home", u"/home/a", u"/home/a/b"}));
  EXPECT_EQ(folder_Ancestors(u"/"), std::vector<std::u16string>{u"/"});
}

TEST_F(ChooserLists, TheChooserStartsAtTheDataFolderOrTheNearestFolderThatExists) {
  EXPECT_EQ(start_Folder(roots), u16(root / "home/alice/data"));
  // Neither gone nor deeper exists, so the search climbs to home/alice, the first folder that
  // does.
  roots.data_folder = u16(root / "home/alice/gone/deeper") + u"/";
  EXPECT_EQ(start_Folder(roots), u16(root / "home/alice"));
  // Here the climb would meet only the root, and the home folder is chosen instead.
  roots.data_folder = u"/no/such/folder/";
  EXPECT_EQ(start_Folder(roots), u16(root / "home/alice"));
}

}  // namespace
}  // namespace kel::filechooser
