/*
 * Checks how the program's settings survive between runs, using real files in a temporary folder.
 * Three files take part: the store in the user configuration folder, and a text file and a display
 * file in the program home. SetUp points the environment at fresh folders before it asks for the
 * program home; the tests then write files by hand or through save_Settings, call load and compare
 * whole structures or raw bytes. They also cover damaged values, the order in which the files win
 * over each other, and store paths that hold something other than a usable file.
 */
#include "app/store/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "jcode/cp932.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the CR LF line ends that the tests compare. A file that cannot be opened reads
// as an empty string.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the whole content. The parent folder must already exist, as the stream does not create
// it.
void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path make_temp_folder() {
  // mkdtemp overwrites the six X's in place with a unique ending, so it needs a writable string.
  std::string pattern = (fs::temp_directory_path() / "kelkel-store-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

// Each test gets its own user configuration folder and program home, through the environment
// variables the program reads.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = make_temp_folder();
    ASSERT_FALSE(root_.empty());
    config_ = root_ / "config";
    home_folder_ = root_ / "home";
    fs::create_directories(config_);
    fs::create_directories(home_folder_);
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    ::setenv(kHomeEnvironmentVariable, home_folder_.c_str(), 1);
    // Must come after the variables are set, because the home is worked out from the environment.
    home_ = program_home();
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a failed clean-up does not fail the test.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path store_file() const { return config_ / "kelkel" / "store.ini"; }
  // The older place of the store, directly in the configuration folder. The text file has the same
  // name but lies in the program home, so the two meet only when both folders are the same.
  fs::path old_store_file() const { return config_ / "kelkel.ini"; }
  void write_store(const std::string& bytes) {
    fs::create_directories(store_file().parent_path());
    write_bytes(store_file(), bytes);
  }
  // A fresh configuration folder for one case of a table, so no case sees another's store.
  void use_fresh_config_folder(int case_number) {
    // Only the configuration folder changes. The program home, with its text and display files,
    // stays shared between the cases, and case numbers must not repeat within a test.
    config_ = root_ / ("config" + std::to_string(case_number));
    fs::create_directories(config_);
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
  fs::path text_file() const { return home_folder_ / "kelkel.ini"; }
  fs::path display_file() const { return home_folder_ / "kelkel2.ini"; }
  // No separator is added, because the home folder's text already ends in a slash.
  std::u16string home_path(std::u16string_view name) const { return home_.folder + std::u16string(name); }

  // Without a screen size the stored frame position is taken as it is; with one, a position beyond
  // the screen becomes 0.
  void load(AppSettings& settings, DisplayConfig& display, std::optional<ScreenSize> screen = std::nullopt) {
    load_Settings(home_, settings, display, screen);
  }

  fs::path root_, config_, home_folder_;
  ProgramHome home_;
};

TEST_F(SettingsStoreTest, StoreLivesInItsOwnFolderOfTheUserConfigurationFolder) {
  EXPECT_EQ(fs::path(settings_store_path()), store_file());
  EXPECT_EQ(fs::path(old_settings_store_path()), old_store_file());
  EXPECT_EQ(home_.folder, from_fs_path(home_folder_) + u"/");
}

TEST_F(SettingsStoreTest, FirstRunGivesTheDefaults) {
  AppSettings settings;
  settings.treeWidth = 5;  // whatever was in memory is replaced
  DisplayConfig display;
  load(settings, display, ScreenSize{15360, 11520});

  AppSettings expected = default_AppSettings(home_);
  EXPECT_EQ(settings, expected);
  EXPECT_EQ(settings.DataHld, home_path(u"data/"));
  EXPECT_EQ(settings.TensouHld, home_path(u"kelkel/"));
  // The comparison above uses the program's own defaults on both sides, so these literal numbers
  // are what pins them down.
  EXPECT_EQ(settings.treeWidth, 1800);
  EXPECT_EQ(settings.treeDSP, 1);
  EXPECT_EQ(settings.DBGlidwidth[9], 1500);
  EXPECT_EQ(settings.fontsz, 1);
  DisplayConfig defaults;
  set_DisplayDefaults(defaults);
  EXPECT_EQ(display, defaults);
  EXPECT_FALSE(fs::exists(store_file()));  // loading writes nothing
  EXPECT_FALSE(fs::exists(text_file()));
}

TEST_F(SettingsStoreTest, FirstShutDownWritesTheStoreAndBothFiles) {
  AppSettings settings;
  DisplayConfig display;
  load(settings, display);
  ASSERT_TRUE(save_Settings(home_, settings, display));

  EXPECT_EQ(read_bytes(display_file()).size(), 445u);
  // The text file starts with top and left, one per line, followed by one line per recent file,
  // empty here. Its lines end in CR LF, unlike those of the store.
  std::string expected_text = "0\r\n0\r\n";
  for (int i = 0; i < kRecentUsed; ++i) expected_text += "\r\n";
  EXPECT_EQ(read_bytes(text_file()), expected_text);

  const std::string store = read_bytes(store_file());
  EXPECT_NE(store.find("[Window]"), std::string::npos);
  for (const char* line : {"treeWidth=1800", "treeDSP=1", "DBGlidwidth0=1500", "DBGlidwidth9=1500", "fontsz=1", "z=0",
                           "top=0", "left=0", "width=0", "height=0"}) {
    // The line ends on both sides make this match a whole line: "treeDSP=1" would otherwise also
    // be found in "treeDSP=10".
    EXPECT_NE(store.find(std::string("\n") + line + "\n"), std::string::npos) << line;
  }
}

TEST_F(SettingsStoreTest, SaveLoadRoundTripKeepsEveryByte) {
  fs::create_directories(home_folder_ / "data");
  AppSettings settings = default_AppSettings(home_);
  settings.DataHld = home_path(u"data/");
  // The folder, the address and the file names below hold commas, spaces, equals signs, semicolons
  // and Japanese text, which a careless reader or writer could split or trim.
  settings.TensouHld = u"/srv/転送, メール/";
  settings.HomeADR = u"https://example.org/kel?x=1;y=2";
  settings.z = 3;
  settings.top = 1440;
  settings.left = 720;
  settings.width = 9480;
  settings.height = 6510;
  settings.fontsz = 2;
  settings.treeWidth = 2500;
  settings.treeDSP = 0;
  // Gives each column its own width (1000, 1010, 1020 and so on), so columns swapped on the way
  // would show up.
  for (int i = 0; i < kGridColumnCount; ++i) settings.DBGlidwidth[i] = 1000 + 10 * i;
  const std::u16string names[] = {u"受信.mdb", u"a,b.mdb", u" lead.mdb", u"Kel.mdb"};
  for (int i = 0; i < 4; ++i) {
    settings.recentFiles.entries[i] = home_path(u"data/") + names[i];
    // The recent entries name files that really exist when the settings are loaded.
    write_bytes(to_fs_path(settings.recentFiles.entries[i]), "x");
  }
  DisplayConfig display;
  set_DisplayDefaults(display);
  display.fieldRows[kSeparatorRow].label = std::u16string(150, u'＝');  // 300 bytes
  display.fieldRows[2].showLabel = 0;
  display.colours[kAreaData].colour = 0x00FFEEDD;
  display.numbers[kHistoryCount] = 20;

  ASSERT_TRUE(save_Settings(home_, settings, display));
  const std::string store_bytes = read_bytes(store_file());
  const std::string text_bytes = read_bytes(text_file());
  const std::string display_bytes = read_bytes(display_file());
  // The default separator label takes 65 of the 445 bytes; with the 300-byte label the file is 680
  // bytes long.
  EXPECT_EQ(display_bytes.size(), 445u - 65u + 300u);

  AppSettings loaded;
  DisplayConfig loaded_display;
  // The saved top of 1440 and left of 720 lie within this screen, so the position must come back
  // unchanged.
  load(loaded, loaded_display, ScreenSize{15360, 11520});
  EXPECT_EQ(loaded, settings);
  EXPECT_EQ(loaded_display, display);

  // Saving what was loaded must give the same bytes again, which also catches differences in the
  // files that the structures do not show.
  ASSERT_TRUE(save_Settings(home_, loaded, loaded_display));
  EXPECT_EQ(read_bytes(store_file()), store_bytes);
  EXPECT_EQ(read_bytes(text_file()), text_bytes);
  EXPECT_EQ(read_bytes(display_file()), display_bytes);
}

TEST_F(SettingsStoreTest, StoredValuesThatAreNotDecimalIntegersReadAsDefaults) {
  struct Case {
    const char* key;
    const char* stored;  // text after "key=" in the store file
    std::int32_t AppSettings::*member;
    std::int32_t expected;
  };
  // The whole text must be a decimal integer that fits 32 bits: "12px" is not cut to 12, and
  // 99999999999 gives the default. Quotes around a number are dropped and a minus sign is
  // accepted, so -7 is kept even for a width.
  const Case cases[] = {
      {"treeWidth", "abc", &AppSettings::treeWidth, 1800},
      {"treeWidth", "1.5", &AppSettings::treeWidth, 1800},
      {"treeWidth", "", &AppSettings::treeWidth, 1800},
      {"treeWidth", "12px", &AppSettings::treeWidth, 1800},
      {"treeWidth", "99999999999", &AppSettings::treeWidth, 1800},
      {"treeWidth", "\"2400\"", &AppSettings::treeWidth, 2400},
      {"treeWidth", "2400", &AppSettings::treeWidth, 2400},
      {"treeDSP", "no", &AppSettings::treeDSP, 1},
      {"treeDSP", "0", &AppSettings::treeDSP, 0},
      {"width", "-7", &AppSettings::width, -7},
      {"treeWidth", "1, 2", &AppSettings::treeWidth, 1800},
      {"treeDSP", "0x10", &AppSettings::treeDSP, 1},
  };
  int case_number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
    use_fresh_config_folder(++case_number);
    write_store(std::string("[Window]\n") + c.key + "=" + c.stored + "\n");
    AppSettings settings;
    DisplayConfig display;
    load(settings, display);
    EXPECT_EQ(settings.*(c.member), c.expected);
  }
}

TEST_F(SettingsStoreTest, NonNumericColumnWidthAndFontSize) {
  write_store("[Window]\nDBGlidwidth3=wide\nDBGlidwidth4=900\nfontsz=300\n");
  AppSettings settings;
  DisplayConfig display;
  load(settings, display);
  // Each key falls back on its own: column 3 takes its default while column 4, right beside it,
  // keeps the stored 900.
  EXPECT_EQ(settings.DBGlidwidth[3], 1500);
  EXPECT_EQ(settings.DBGlidwidth[4], 900);
  EXPECT_EQ(settings.fontsz, 1);  // out of the byte's range
}

TEST_F(SettingsStoreTest, TextFileOverridesTheStoredFramePosition) {
  write_store("[Window]\ntop=100\nleft=200\n");
  struct Case {
    const char* name;
    std::optional<std::string> text;
    std::optional<ScreenSize> screen;
    std::int32_t top, left;
  };
  // Each line of the text file counts by itself: with "x" as the first, top stays at the stored
  // 100 while left becomes 400. The screen check comes after the override, so 300 and 400 turn
  // into 0 rather than back into 100 and 200.
  const Case cases[] = {
      {"no text file", std::nullopt, std::nullopt, 100, 200},
      {"text file wins", "300\r\n400\r\n", std::nullopt, 300, 400},
      {"a bad line keeps the stored value", "x\r\n400\r\n", std::nullopt, 100, 400},
      {"beyond the screen becomes 0", "300\r\n400\r\n", ScreenSize{350, 250}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text file of the previous case would otherwise still apply; removing a missing file is
    // no error.
    fs::remove(text_file());
    if (c.text) write_bytes(text_file(), *c.text);
    AppSettings settings;
    DisplayConfig display;
    load(settings, display, c.screen);
    EXPECT_EQ(settings.top, c.top);
    EXPECT_EQ(settings.left, c.left);
  }
}

TEST_F(SettingsStoreTest, TruncatedDisplayFileGivesDefaults) {
  AppSettings settings;
  DisplayConfig display;
  load(settings, display);
  display.numbers[kRewrapWidth] = 60;
  ASSERT_TRUE(save_Settings(home_, settings, display));
  // Cuts the file far below the 445 bytes of a default one. The display settings are then taken
  // from the defaults as a whole, not filled up to the point where the file ends.
  fs::resize_file(display_file(), 200);
  DisplayConfig loaded;
  load(settings, loaded);
  DisplayConfig defaults;
  set_DisplayDefaults(defaults);
  EXPECT_EQ(loaded, defaults);
}

TEST_F(SettingsStoreTest, TheStoreOfEarlierVersionsIsReadUntilTheStoreIsWritten) {
  write_bytes(old_store_file(), "[Window]\ntreeWidth=2222\nDataHld=/old/data/\n");
  AppSettings settings;
  DisplayConfig display;
  load(settings, display);
  EXPECT_EQ(settings.treeWidth, 2222);
  EXPECT_EQ(settings.DataHld, u"/old/data/");
  ASSERT_TRUE(save_Settings(home_, settings, display));
  EXPECT_NE(read_bytes(store_file()).find("treeWidth=2222"), std::string::npos);

  // From now on the store is the one read; the old file is left as it is.
  write_bytes(old_store_file(), "[Window]\ntreeWidth=3333\n");
  AppSettings again;
  load(again, display);
  // 2222 comes from the new store; 3333 would mean the old file still wins.
  EXPECT_EQ(again.treeWidth, 2222);
  EXPECT_EQ(read_bytes(old_store_file()), "[Window]\ntreeWidth=3333\n");
}

TEST_F(SettingsStoreTest, AHomeInTheConfigurationFolderKeepsEveryStoreSetting) {
  // The program home is the configuration folder itself: the text file "kelkel.ini" lies there.
  ::setenv(kHomeEnvironmentVariable, config_.c_str(), 1);
  // The home has to be worked out again after the variable changed, as home_ still holds the one
  // from SetUp.
  home_ = program_home();
  fs::create_directories(config_ / "data");
  AppSettings settings = default_AppSettings(home_);
  settings.treeWidth = 2500;
  settings.treeDSP = 0;
  settings.DBGlidwidth[2] = 900;
  settings.recentFiles.entries[0] = from_fs_path(config_ / "data" / "Kel.mdb");
  write_bytes(config_ / "data" / "Kel.mdb", "x");
  DisplayConfig display;
  set_DisplayDefaults(display);
  // This writes the text file to the very path where the old store would lie. The load below must
  // therefore read the store in its own folder and not take the text file for a store.
  ASSERT_TRUE(save_Settings(home_, settings, display));

  AppSettings loaded;
  DisplayConfig loaded_display;
  load(loaded, loaded_display);
  EXPECT_EQ(loaded.treeWidth, 2500);
  EXPECT_EQ(loaded.treeDSP, 0);
  EXPECT_EQ(loaded.DBGlidwidth[2], 900);
  EXPECT_EQ(loaded.recentFiles.entries[0], settings.recentFiles.entries[0]);
}

TEST_F(SettingsStoreTest, AStoreThatIsNoRegularFileGivesTheDefaults) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool written;  // the next shut-down writes the store
  };
  // Opening a FIFO without a writer would block, and /dev/zero never ends, so a load that simply
  // read the path would hang here instead of failing.
  const Case cases[] = {
      {"a folder", [](const fs::path& p) { fs::create_directories(p); }, false},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, false},
      {"a file beyond the limit",
       [](const fs::path& p) {
         // A valid store that is then grown to one byte over the limit. Were it read in spite of
         // its size, treeWidth would be 2000 and not the default 1800.
         write_bytes(p, "[Window]\ntreeWidth=2000\n");
         fs::resize_file(p, kSettingsFileLimit + 1);
       },
       true},
  };
  int case_number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_fresh_config_folder(++case_number);
    fs::create_directories(store_file().parent_path());
    c.make(store_file());
    write_bytes(old_store_file(), "[Window]\ntreeWidth=2000\n");  // not taken: the store is there
    AppSettings settings;
    DisplayConfig display;
    load(settings, display);
    EXPECT_EQ(settings, default_AppSettings(home_));
    // The oversized regular file is replaced by a new store, while for the folder, the FIFO and
    // the link the save reports failure.
    EXPECT_EQ(save_Settings(home_, settings, display), c.written);
  }
}

}  // namespace
}  // namespace kel
