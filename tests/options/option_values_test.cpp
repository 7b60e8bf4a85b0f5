// The options window's values without the window: loading, the folder checks, numbers and the
// store with its bounds.

#include "options/option_values.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "app/program_home.h"
#include "jcode/utf8.h"

namespace kel::options {
namespace {

namespace fs = std::filesystem;

// Runs the logic behind the options window against a real temporary folder and default settings.
// load_Options gathers the settings and the display configuration into one OptionValues, a test
// edits it as the window's boxes would, and store_Options writes it back to both. Numbers stay
// text until leading_Number reads them. The folder checks work on the file system and can create
// folders.
std::u16string u16(const fs::path& p) { return utf8::to_utf16(p.string()); }

// Each test gets a new fixture object, so neither folders nor changed settings carry over from one
// test to the next.
class OptionValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/kelkel_options_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    fs::create_directories(root / "data");
    fs::create_directories(root / "transfer");
    settings = default_AppSettings(program_home_at(u16(root)));
    set_DisplayDefaults(display);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
  AppSettings settings;
  DisplayConfig display;
};

TEST_F(OptionValuesTest, FolderBoxes) {
  struct Case {
    std::u16string text;
    bool usable;
    std::u16string shown;
    bool created;
  };
  // The slash is added even to a refused folder, and the empty text is refused although it is
  // shown as "/". Only the last level of a path may be missing: "new" is created, "no/parent" is
  // not.
  const Case cases[] = {
      {u16(root / "data"), true, u16(root / "data") + u"/", false},
      {u16(root / "data") + u"/", true, u16(root / "data") + u"/", false},
      {u16(root / "new"), true, u16(root / "new") + u"/", true},
      {u16(root / "no/parent"), false, u16(root / "no/parent") + u"/", false},
      {u"", false, u"/", false},
      {u"/", true, u"/", false},
      {u"relative/folder", false, u"relative/folder/", false},
  };
  for (const Case& c : cases) {
    // check_FolderBox changes its argument, so it works on a copy of the constant case.
    std::u16string text = c.text;
    EXPECT_EQ(check_FolderBox(text), c.usable) << utf8::from_utf16(c.text);
    EXPECT_EQ(text, c.shown);
    if (c.created) {
      EXPECT_TRUE(fs::is_directory(root / "new"));
    }
  }
  // A refused path must leave nothing behind, not even its first level.
  EXPECT_FALSE(fs::exists(root / "no"));
}

TEST_F(OptionValuesTest, TheDataFolderBoxIsCompletedEvenWhenTheTransferBoxFails) {
  OptionValues values = load_Options(settings, display);
  values.folders = {u16(root / "data"), u16(root / "x/y")};
  // The result is the index of the bad box, 0 for data and 1 for transfer, and bad_folder_message
  // takes the same index.
  EXPECT_EQ(check_Folders(values), 1);
  EXPECT_EQ(values.folders[0], u16(root / "data") + u"/");
  EXPECT_EQ(bad_folder_message(1), u"転送用ホルダの指定　が不良です。再設定してください。");
  EXPECT_EQ(bad_folder_message(0), u"データホルダの指定　が不良です。再設定してください。");
}

TEST_F(OptionValuesTest, FullWidthDigitsReadLikeHalfWidthOnes) {
  struct Case {
    std::u16string text;
    std::int16_t number;
  };
  // The full-width blank is skipped like an ordinary one, both kinds of digits may mix, and kanji
  // numerals count as no number. 999999 is held at 32767, the largest std::int16_t.
  const Case cases[] = {{u"３８", 38}, {u"　２０", 20},         {u"１2", 12}, {u"-５", -5}, {u"７ 件", 7},
                        {u"一二", 0},  {u"９９９９９９", 32767}};
  for (const Case& c : cases) EXPECT_EQ(leading_Number(c.text), c.number) << utf8::from_utf16(c.text);
  EXPECT_EQ(spin_Text(u"３８", 1), u"39");
  OptionValues values = load_Options(settings, display);
  values.numbers = {u"１５", u"３８"};
  store_Options(values, settings, display);
  EXPECT_EQ(display.numbers[kHistoryCount], 15);
  EXPECT_EQ(display.numbers[kRewrapWidth], 38);
}

TEST_F(OptionValuesTest, NumbersAndSpinButtons) {
  struct Case {
    std::u16string text;
    std::int16_t number;
  };
  const Case cases[] = {{u"12", 12}, {u" 7abc", 7}, {u"abc", 0}, {u"", 0}, {u"-3", -3}, {u"99999999", 32767}};
  for (const Case& c : cases) EXPECT_EQ(leading_Number(c.text), c.number) << utf8::from_utf16(c.text);
  EXPECT_EQ(spin_Text(u"5", 1), u"6");
  // Text without a number counts as 0, so one step down gives -1. The spin step applies no lower
  // bound; that is left to store_Options.
  EXPECT_EQ(spin_Text(u"x", -1), u"-1");
}

TEST_F(OptionValuesTest, StoreBoundsAndEveryValue) {
  struct Case {
    std::u16string history, width;
    std::int16_t stored_history, stored_width;
  };
  // The history count is kept within 1 to 20, so 25 becomes 20 and -4 becomes 1. The width has a
  // lower bound of 1, which an empty box also gets because it reads as 0.
  const Case cases[] = {{u"0", u"0", 1, 1}, {u"-4", u"120", 1, 120}, {u"25", u"38", 20, 38}, {u"20", u"", 20, 1}};
  for (const Case& c : cases) {
    OptionValues values = load_Options(settings, display);
    values.numbers = {c.history, c.width};
    store_Options(values, settings, display);
    EXPECT_EQ(display.numbers[kHistoryCount], c.stored_history);
    EXPECT_EQ(display.numbers[kRewrapWidth], c.stored_width);
  }
  OptionValues values = load_Options(settings, display);
  values.homeADR = u"https://example.org/";
  values.folders = {u"/a/", u"/b/"};
  values.rows[2].label = u"送信者";
  // Flipped and not set to a fixed value, so the store has to change something whatever the
  // default is.
  values.rows[2].showLabel = !values.rows[2].showLabel;
  values.rows[3].order = u"1";
  values.rows[4].order = u"1";  // the same order twice is accepted
  values.separator = u"----";
  values.colours[7] = 0x00123456;
  store_Options(values, settings, display);
  EXPECT_EQ(settings.HomeADR, u"https://example.org/");
  EXPECT_EQ(settings.DataHld, u"/a/");
  EXPECT_EQ(settings.TensouHld, u"/b/");
  EXPECT_EQ(display.fieldRows[2].label, u"送信者");
  EXPECT_EQ(display.fieldRows[2].showLabel, values.rows[2].showLabel ? 1 : 0);
  EXPECT_EQ(display.fieldRows[3].order, 1);
  EXPECT_EQ(display.fieldRows[4].order, 1);
  EXPECT_EQ(display.fieldRows[kSeparatorRow].label, u"----");
  // The two sides count differently: entry 7 of values.colours is what text_colour(2) returns.
  EXPECT_EQ(display.text_colour(2), 0x00123456u);
  EXPECT_EQ(load_Options(settings, display).rows[2].label, u"送信者");
}

TEST_F(OptionValuesTest, KeepingOriginalsIsOnByDefaultAndStored) {
  EXPECT_EQ(settings.keepOriginals, 1);
  OptionValues values = load_Options(settings, display);
  EXPECT_TRUE(values.keepOriginals);
  values.keepOriginals = false;
  store_Options(values, settings, display);
  EXPECT_EQ(settings.keepOriginals, 0);
  EXPECT_FALSE(load_Options(settings, display).keepOriginals);
}

TEST_F(OptionValuesTest, FoldersInForce) {
  settings.DataHld = u16(root / "data") + u"/";
  settings.TensouHld = u16(root / "transfer") + u"/";
  EXPECT_TRUE(folders_in_force_usable(settings));
  settings.TensouHld = u16(root / "gone") + u"/";
  EXPECT_FALSE(folders_in_force_usable(settings));
  // Unlike check_FolderBox, this check creates nothing. The parent of "gone" exists, so the folder
  // box would have made it.
  EXPECT_FALSE(fs::exists(root / "gone"));
}

}  // namespace
}  // namespace kel::options
