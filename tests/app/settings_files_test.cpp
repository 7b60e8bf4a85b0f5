/*
 * Checks how a program home keeps its settings in two files: kelkel.ini, a text of two numbers and
 * the recent paths, and kelkel2.ini, the display settings in bytes. The SettingsText tests run the
 * encoder and decoder on strings in memory, while the SettingsFiles tests work on a real folder
 * made by TempFolder. Tests that load a home fill the settings with default_AppSettings first, so
 * a value that the file cannot supply shows up as the one held before the load.
 */
#include "app/settings_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "jcode/cp932.h"
#include "temp_home.h"

namespace kel {
namespace {

using testing::read_bytes;
using testing::TempFolder;
using testing::touch;
using testing::write_bytes;

std::string sjis(std::u16string_view text) { return cp932::encode(text); }

// A text file of `lines`, each ended by CR LF.
std::string text_file(const std::vector<std::string>& lines) {
  std::string out;
  // An empty string still adds a line, so {"10", ""} gives "10\r\n\r\n"; this is how a case writes
  // an empty entry.
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

TEST(SettingsText, WritesTheTwentyTwoLines) {
  AppSettings settings;
  settings.top = 1200;
  settings.left = -15;
  // Entry 1 stays empty between two filled ones. Encoding keeps each path at its own position and
  // packs nothing, so the expected text has a blank line there.
  settings.recentFiles.entries[0] = u"/home/u/data/受信.mdb";
  settings.recentFiles.entries[2] = u"/home/u/data/b.mdb";
  std::string expected = "1200\r\n-15\r\n" + sjis(u"/home/u/data/受信.mdb") + "\r\n\r\n/home/u/data/b.mdb\r\n";
  // Entries from 3 on are empty but still own a line each: 2 numbers, 3 lines for entries 0 to 2
  // and 17 more make 22.
  for (int i = 3; i < kRecentUsed; ++i) expected += "\r\n";
  EXPECT_EQ(encode_SettingsText(settings), expected);
}

TEST(SettingsText, EveryPathComesBack) {
  // The paths cover both ways of writing a line: plain Shift JIS bytes, and UTF-8 behind the bytes
  // EF BB BF for what Shift JIS or a single line cannot hold. The path that itself starts with
  // U+FEFF must not lose that character when the mark is taken off.
  const std::u16string entries[] = {
      u"/a/caf\u00e9.mdb",                 // no Shift JIS code
      u"/a/\U0001F4E7 mail.mdb",           // an emoji (a surrogate pair)
      u"/a/line\nbreak\rand\r\nboth.mdb",  // line breaks
      u"/a/back\\slash\\n-not-a-break\u00e9.mdb",
      u"/a/ログ　予備.mdb",  // Shift JIS: written as before
      u"/a/ok.mdb",
      u"\uFEFF/a/starts-with-a-mark.mdb",
      u"",
  };
  AppSettings settings;
  for (std::size_t i = 0; i < std::size(entries); ++i) settings.recentFiles.entries[i] = entries[i];
  const std::string file = encode_SettingsText(settings);
  AppSettings back;
  decode_SettingsText(file, back);
  for (std::size_t i = 0; i < std::size(entries); ++i) EXPECT_EQ(back.recentFiles.entries[i], entries[i]) << i;
  // Still 22 lines; the paths Shift JIS holds are its bytes, as before.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 22);
  // The search includes the line ends on both sides, so a marked or escaped form of this path
  // would not match.
  EXPECT_NE(file.find("\r\n" + sjis(u"/a/ログ　予備.mdb") + "\r\n"), std::string::npos);
  // U+00E9 is C3 A9 in UTF-8, and the three bytes in front mark the line as UTF-8.
  EXPECT_EQ(encode_RecentLine(u"/a/caf\u00e9.mdb"), "\xEF\xBB\xBF/a/caf\xC3\xA9.mdb");
  // In a marked line a line feed becomes a backslash and an n, and a backslash is doubled. Without
  // the doubling, a path with those two characters in it would come back with a real line break.
  EXPECT_EQ(encode_RecentLine(u"/a/x\ny\\.mdb\u00e9"), "\xEF\xBB\xBF/a/x\\ny\\\\.mdb\xC3\xA9");
}

TEST(SettingsText, FilesOfEarlierVersionsReadAsBefore) {
  // Lines of Shift JIS bytes, among them bytes that CP932 leaves unassigned.
  const std::string file = text_file({"10", "20", sjis(u"/d/受信.mdb"), "", "/d/\xEF\xBBx.mdb", "/d/\x81.mdb"});
  AppSettings settings;
  decode_SettingsText(file, settings);
  EXPECT_EQ(settings.recentFiles.entries[0], u"/d/受信.mdb");
  EXPECT_EQ(settings.recentFiles.entries[1], u"");
  // The result is compared as bytes encoded again, because what counts is that a load and a save
  // return the bytes of the old file. This line holds EF BB without the BF, so it is not a marked
  // line and must be read as Shift JIS.
  EXPECT_EQ(cp932::encode(settings.recentFiles.entries[2]), "/d/\xEF\xBBx.mdb");
  EXPECT_EQ(cp932::encode(settings.recentFiles.entries[3]), "/d/\x81.mdb");
}

TEST(SettingsText, ReadingRules) {
  struct Case {
    const char* name;
    std::string file;
    std::int32_t top, left;
    std::vector<std::u16string> recent;  // entries 0.. (the rest empty)
  };
  const std::string five_lines = text_file({"10", "20", "/a.mdb", "/b.mdb", "/c.mdb"});
  // The stored values are 7 and 8, so these numbers in a case mean that the line was rejected. For
  // example "12x" leaves left at 8, since digits followed by other text are no number, while "+5"
  // is taken as 5. 99999999999 is above 2147483647 and leaves top at 7.
  const Case cases[] = {
      {"empty file keeps the stored top and left", "", 7, 8, {}},
      {"blanks around the numbers", text_file({"  300 ", "\t-40\t", "/a.mdb"}), 300, -40, {u"/a.mdb"}},
      {"a line that is not a number keeps the stored value", text_file({"abc", "12x", "/a.mdb"}), 7, 8, {u"/a.mdb"}},
      {"a number beyond 32 bits keeps the stored value", text_file({"99999999999", "+5", "/a.mdb"}), 7, 5, {u"/a.mdb"}},
      {"a short file leaves the remaining entries empty", five_lines, 10, 20, {u"/a.mdb", u"/b.mdb", u"/c.mdb"}},
      {"last line without its end", "10\r\n20\r\n/a.mdb\r\n/b.mdb", 10, 20, {u"/a.mdb", u"/b.mdb"}},
      {"LF line ends", "10\n20\n/a.mdb\n\n/c.mdb\n", 10, 20, {u"/a.mdb", u"", u"/c.mdb"}},
      {"a comma and a leading blank are part of the path",
       text_file({"0", "0", "/d/a,b.mdb", " /d/blank.mdb", "/d/\"quoted\".mdb"}),
       0,
       0,
       {u"/d/a,b.mdb", u" /d/blank.mdb", u"/d/\"quoted\".mdb"}},
      {"Shift JIS path", text_file({"0", "0", sjis(u"/d/ログ　予備.mdb")}), 0, 0, {u"/d/ログ　予備.mdb"}},
      {"a CR alone stays in the path", text_file({"0", "0", "/d/a\rb.mdb"}), 0, 0, {u"/d/a\rb.mdb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppSettings settings;
    settings.top = 7;
    settings.left = 8;
    // Every slot starts with a stale path, so an entry that decoding forgot to clear is seen even
    // where the file has no line for it.
    for (auto& entry : settings.recentFiles.entries) entry = u"/stale.mdb";
    decode_SettingsText(c.file, settings);
    EXPECT_EQ(settings.top, c.top);
    EXPECT_EQ(settings.left, c.left);
    for (int i = 0; i < kRecentSlots; ++i) {
      const std::u16string expected = i < static_cast<int>(c.recent.size()) ? c.recent[i] : u"";
      // The slot at index kRecentUsed has no line in the file, so decoding must leave it alone;
      // the slots before it are replaced or emptied.
      EXPECT_EQ(settings.recentFiles.entries[i], i == kRecentUsed ? u"/stale.mdb" : expected) << i;
    }
  }
}

TEST(SettingsFiles, FirstRunGivesTheDefaults) {
  TempFolder folder;
  const ProgramHome home = folder.home();
  AppSettings settings = default_AppSettings(home);
  DisplayConfig display;
  // The folder is new and holds neither file. The display settings go in unset, so the load itself
  // has to fill them with the values of set_DisplayDefaults, as checked at the end.
  load_SettingsFiles(home, settings, display, ScreenSize{15360, 11520});

  EXPECT_EQ(settings.DataHld, folder.folder() + u"data/");
  EXPECT_EQ(settings.TensouHld, folder.folder() + u"kelkel/");
  EXPECT_EQ(settings.HomeADR, home.install_folder + u"help/index.html");
  EXPECT_EQ(settings.treeWidth, 1800);
  EXPECT_EQ(settings.treeDSP, 1);
  for (std::int32_t width : settings.DBGlidwidth) EXPECT_EQ(width, 1500);
  EXPECT_EQ(settings.top, 0);
  EXPECT_EQ(settings.left, 0);
  EXPECT_EQ(settings.z, 0);
  EXPECT_EQ(settings.width, 0);
  EXPECT_EQ(settings.height, 0);
  EXPECT_EQ(settings.fontsz, 1);
  for (const std::u16string& entry : settings.recentFiles.entries) EXPECT_EQ(entry, u"");
  DisplayConfig defaults;
  set_DisplayDefaults(defaults);
  EXPECT_EQ(display, defaults);
}

TEST(SettingsFiles, FirstShutDownWritesTheFiles) {
  TempFolder folder;
  const ProgramHome home = folder.home();
  AppSettings settings = default_AppSettings(home);
  DisplayConfig display;
  load_SettingsFiles(home, settings, display, std::nullopt);
  ASSERT_TRUE(save_SettingsFiles(home, settings, display));
  // The whole file is compared with a stored sample, so a change of the byte layout or of a
  // default value fails here.
  EXPECT_EQ(read_bytes(folder.path() / "kelkel2.ini"),
            read_bytes(std::string(KEL_TEST_DATA_DIR) + "/kelkel2_defaults.ini"));
  std::string expected_text = "0\r\n0\r\n";
  for (int i = 0; i < kRecentUsed; ++i) expected_text += "\r\n";
  EXPECT_EQ(read_bytes(folder.path() / "kelkel.ini"), expected_text);
}

TEST(SettingsFiles, DeletedRecentFilesArePackedOutAtLoad) {
  TempFolder folder;
  const ProgramHome home = folder.home();
  std::filesystem::create_directory(folder.path() / "data");
  for (const char* name : {"a.mdb", "c.mdb", "e.mdb"}) touch(folder.path() / "data" / name);
  std::filesystem::create_directory(folder.path() / "data" / "folder.mdb");  // a folder is not a data file
  const std::string data = (folder.path() / "data").string();
  // Of the seven lines, b.mdb and d.mdb do not exist, one is empty and folder.mdb is a folder.
  // That leaves a, c and e, which move up from entries 0, 2 and 6 to 0, 1 and 2 in the same order.
  write_bytes(folder.path() / "kelkel.ini", text_file({"0", "0", data + "/a.mdb", data + "/b.mdb", data + "/c.mdb", "",
                                                       data + "/folder.mdb", data + "/d.mdb", data + "/e.mdb"}));
  AppSettings settings = default_AppSettings(home);
  DisplayConfig display;
  load_SettingsFiles(home, settings, display, std::nullopt);
  const std::u16string prefix = folder.folder() + u"data/";
  EXPECT_EQ(settings.recentFiles.entries[0], prefix + u"a.mdb");
  EXPECT_EQ(settings.recentFiles.entries[1], prefix + u"c.mdb");
  EXPECT_EQ(settings.recentFiles.entries[2], prefix + u"e.mdb");
  for (int i = 3; i < kRecentSlots; ++i) EXPECT_EQ(settings.recentFiles.entries[i], u"") << i;
}

TEST(SettingsFiles, PathsWithCommaAndLeadingBlankRoundTripThroughTheFile) {
  TempFolder folder;
  const ProgramHome home = folder.home();
  const std::vector<std::u16string> names = {u"a,b.mdb", u" lead.mdb", u"  two, and more .mdb", u"ログ,一.mdb"};
  AppSettings settings = default_AppSettings(home);
  for (std::size_t i = 0; i < names.size(); ++i) {
    settings.recentFiles.entries[i] = folder.folder() + names[i];
    // The files have to exist, or the load below would drop their entries as deleted.
    touch(to_fs_path(folder.folder() + names[i]));
  }
  DisplayConfig display;
  set_DisplayDefaults(display);
  ASSERT_TRUE(save_SettingsFiles(home, settings, display));

  AppSettings back = default_AppSettings(home);
  DisplayConfig display_back;
  load_SettingsFiles(home, back, display_back, std::nullopt);
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(back.recentFiles.entries[i], folder.folder() + names[i]);
  EXPECT_EQ(display_back, display);
}

TEST(SettingsFiles, FramePositionRules) {
  struct Case {
    const char* name;
    std::int32_t top, left;
    std::optional<ScreenSize> screen;
    std::int32_t top_after, left_after;
  };
  // The first number bounds left and the second bounds top. A value equal to its bound is kept and
  // one above it becomes 0, so top 11520 stays and 11521 does not. Each coordinate is mended on
  // its own, without touching the other.
  const ScreenSize screen{15360, 11520};
  const Case cases[] = {
      {"on the screen", 1000, 2000, screen, 1000, 2000},
      {"top below the screen", 11521, 2000, screen, 0, 2000},
      {"left right of the screen", 1000, 15361, screen, 1000, 0},
      {"exactly at the edges", 11520, 15360, screen, 11520, 15360},
      {"negative", -5, -1, screen, 0, 0},
      {"no screen known: only negatives are mended", 99999, -3, std::nullopt, 99999, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const ProgramHome home = folder.home();
    // Two lines are enough, since a short file leaves the recent entries empty.
    write_bytes(folder.path() / "kelkel.ini", text_file({std::to_string(c.top), std::to_string(c.left)}));
    AppSettings settings = default_AppSettings(home);
    DisplayConfig display;
    load_SettingsFiles(home, settings, display, c.screen);
    EXPECT_EQ(settings.top, c.top_after);
    EXPECT_EQ(settings.left, c.left_after);
  }
}

TEST(SettingsFiles, SavingDoesNotTruncateALongerDisplayFile) {
  TempFolder folder;
  const ProgramHome home = folder.home();
  const std::string old_tail(200, 'T');
  DisplayConfig display;
  set_DisplayDefaults(display);
  // The old file has 445 + 200 = 645 bytes. Saving must overwrite just the first 445, the length
  // of the encoded display settings, and leave the 200 letters behind them in place.
  write_bytes(folder.path() / "kelkel2.ini", std::string(445, '\0') + old_tail);
  ASSERT_TRUE(save_SettingsFiles(home, default_AppSettings(home), display));
  const std::string bytes = read_bytes(folder.path() / "kelkel2.ini");
  EXPECT_EQ(bytes, encode_DisplayConfig(display) + old_tail);
  AppSettings settings = default_AppSettings(home);
  DisplayConfig back;
  // The load has to accept the longer file and ignore the tail.
  load_SettingsFiles(home, settings, back, std::nullopt);
  EXPECT_EQ(back, display);
}

TEST(SettingsFiles, UnwritableHomeReportsFailureWithoutThrowing) {
  // Neither folder of this path exists, so no file can be created in it. An exception out of the
  // save would fail the test as well.
  const ProgramHome home = program_home_at(u"/nonexistent-kelkel-folder/sub");
  DisplayConfig display;
  set_DisplayDefaults(display);
  EXPECT_FALSE(save_SettingsFiles(home, default_AppSettings(home), display));
}

TEST(SettingsFiles, ASettingsFileThatIsNoRegularFileGivesTheDefaults) {
  struct Case {
    const char* name;
    // Puts the case's object at the given path; it is called once for each of the two settings
    // files.
    std::function<void(const std::filesystem::path&)> make;
    bool writable;  // saving replaces it
  };
  const Case cases[] = {
      {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, false},
      {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
      {"a link to /dev/zero", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
       false},
      {"a file beyond the limit",
       [](const std::filesystem::path& p) {
         // The start is a valid settings file, so a reader that took it in part would set top to 0
         // instead of leaving 5.
         write_bytes(p, "0\r\n0\r\n");
         // One byte more than the limit is the smallest size that must be refused.
         std::filesystem::resize_file(p, kSettingsFileLimit + 1);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const ProgramHome home = folder.home();
    c.make(folder.path() / "kelkel.ini");
    c.make(folder.path() / "kelkel2.ini");
    AppSettings settings = default_AppSettings(home);
    // The default is 0, so 5 after the load proves that top was left as it was.
    settings.top = 5;
    DisplayConfig display;
    // A load that opened the FIFO would wait here for a writer, and one that read from /dev/zero
    // would never come to an end.
    load_SettingsFiles(home, settings, display, std::nullopt);
    EXPECT_EQ(settings.top, 5);
    for (const std::u16string& entry : settings.recentFiles.entries) EXPECT_EQ(entry, u"");
    DisplayConfig defaults;
    set_DisplayDefaults(defaults);
    EXPECT_EQ(display, defaults);
    // Saving neither waits on a FIFO nor writes into what is not a regular file.
    EXPECT_EQ(save_SettingsFiles(home, settings, display), c.writable);
  }
}

TEST(SettingsFiles, ALinkToARegularFileIsRead) {
  TempFolder folder;
  const ProgramHome home = folder.home();
  write_bytes(folder.path() / "real.ini", text_file({"12", "34"}));
  // What the link leads to decides: this one ends at a regular file and is read, unlike a link to
  // a device.
  std::filesystem::create_symlink(folder.path() / "real.ini", folder.path() / "kelkel.ini");
  AppSettings settings = default_AppSettings(home);
  DisplayConfig display;
  load_SettingsFiles(home, settings, display, std::nullopt);
  EXPECT_EQ(settings.top, 12);
  EXPECT_EQ(settings.left, 34);
}

TEST(SettingsFiles, ReadSettingsFileBound) {
  TempFolder folder;
  write_bytes(folder.path() / "f", "12345");
  // The bound is inclusive: five bytes pass a limit of 5. With a limit of 4 the result is no
  // value, not the first four bytes.
  EXPECT_EQ(read_SettingsFile(folder.folder() + u"f", 5), "12345");
  EXPECT_EQ(read_SettingsFile(folder.folder() + u"f", 4), std::nullopt);
  EXPECT_EQ(read_SettingsFile(folder.folder() + u"missing"), std::nullopt);
  EXPECT_EQ(read_SettingsFile(u""), std::nullopt);
}

}  // namespace
}  // namespace kel
