/*
 * Checks the display settings record in three stages: its byte form through encode and decode, the
 * values written by the default setters, and what loading a kelkel2.ini leaves in memory.
 * defaults() is the common starting point. The expected file is made outside the program, so a
 * mistake shared by encoder and decoder still shows up as a difference.
 */
#include "app/display_config.h"

#include <gtest/gtest.h>

#include <string>

#include "app/settings_files.h"
#include "temp_home.h"

namespace kel {
namespace {

using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

// The expected file with the defaults, made by data/make_display_defaults.py from the layout
// alone (Python's cp932 codec), not by this program.
std::string expected_defaults_file() { return read_bytes(std::string(KEL_TEST_DATA_DIR) + "/kelkel2_defaults.ini"); }

DisplayConfig defaults() {
  DisplayConfig config;
  set_DisplayDefaults(config);
  return config;
}

// encoded_size must agree with what the encoder really writes, so both are held to the same 445.
TEST(DisplayConfigFile, DefaultsAreTheExpected445Bytes) {
  const std::string expected = expected_defaults_file();
  ASSERT_EQ(expected.size(), 445u);
  const std::string encoded = encode_DisplayConfig(defaults());
  EXPECT_EQ(encoded.size(), 445u);
  EXPECT_EQ(encoded, expected);
  EXPECT_EQ(encoded_size(defaults()), 445u);
}

TEST(DisplayConfigFile, DefaultsFileReadsBackAsTheDefaults) {
  std::optional<DisplayConfig> decoded = decode_DisplayConfig(expected_defaults_file());
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, defaults());
  EXPECT_EQ(decoded->fieldRows[5].label, u"内　容：\r\n");
  EXPECT_EQ(decoded->colours[1].areaName, u"データ部分");
  EXPECT_EQ(decoded->background(kAreaData), 0xC0FFFFu);
  EXPECT_EQ(decoded->text_colour(kAreaData), 0u);
  EXPECT_EQ(decoded->numbers[kHistoryCount], 5);
}

// A stored length counts encoded bytes, not characters: 150 kanji at two bytes each take the same
// room as 300 letters.
TEST(DisplayConfigFile, LongLabelsRoundTrip) {
  struct Case {
    const char* name;
    std::u16string label;
    std::size_t bytes;
  };
  const Case cases[] = {
      {"300 single-byte characters", std::u16string(300, u'x'), 300},
      {"150 double-byte characters", std::u16string(150, u'漢'), 300},
      {"65535 bytes, the largest length", std::u16string(65535, u'a'), 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayConfig config = defaults();
    config.fieldRows[kSeparatorRow].label = c.label;
    const std::string bytes = encode_DisplayConfig(config);
    // The default separator label is 65 hyphens, so swapping it for 300 bytes gives 445 - 65 + 300
    // = 680.
    EXPECT_EQ(bytes.size(), 445u - 65u + c.bytes);
    std::optional<DisplayConfig> back = decode_DisplayConfig(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, config);
  }
}

// The label needs 1 + 2 * 40000 = 80001 bytes but a length can state at most 65535, which leaves
// room for 1 + 2 * 32767. If the stated length and the written bytes differed, the decoder would
// lose its place in everything after the label.
TEST(DisplayConfigFile, TooLongTextIsCutAtACharacterSoTheLengthStaysTrue) {
  DisplayConfig config = defaults();
  config.fieldRows[kSeparatorRow].label = u"a" + std::u16string(40000, u'漢');  // 80001 bytes
  std::optional<DisplayConfig> back = decode_DisplayConfig(encode_DisplayConfig(config));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->fieldRows[kSeparatorRow].label, u"a" + std::u16string(32767, u'漢'));  // 65535 bytes
  // The numbers are stored after the labels, so they match only if the decoder found the true end
  // of the cut text.
  EXPECT_EQ(back->numbers, config.numbers);
}

// Tries each length from 0 to 444, so a cut at whatever point must give nullopt and not a
// half-filled record.
TEST(DisplayConfigFile, EveryTruncationIsRefused) {
  const std::string whole = expected_defaults_file();
  for (std::size_t length = 0; length < whole.size(); ++length) {
    EXPECT_FALSE(decode_DisplayConfig(std::string_view(whole).substr(0, length)).has_value()) << length;
  }
}

// The end of the record follows from its own contents, not from the file size: 545 bytes decode
// like 445.
TEST(DisplayConfigFile, BytesBeyondTheRecordAreIgnored) {
  std::optional<DisplayConfig> back = decode_DisplayConfig(expected_defaults_file() + std::string(100, '\xFF'));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, defaults());
}

TEST(DisplayConfigFile, LengthAnnouncingMoreThanTheFileHoldsIsRefused) {
  std::string bytes = expected_defaults_file();
  // The first text length starts at offset 2, low byte first, so FF 7F reads as 32767, far more
  // than the 445 bytes present.
  bytes[2] = '\xFF';  // fieldRows[0].fieldName now claims 0x7FFF bytes
  bytes[3] = '\x7F';
  EXPECT_FALSE(decode_DisplayConfig(bytes).has_value());
}

TEST(DisplayDefaults, PartsSetOnlyTheirRows) {
  DisplayConfig config;
  // These markers sit where the defaults must not write. The separator row is mixed: its name is
  // kept while its label is replaced by the hyphens.
  config.fieldRows[kSeparatorRow].fieldName = u"keep";
  config.fieldRows[8].label = u"keep";
  config.colours[12] = ColourRow{u"keep", 0x123456};
  config.numbers[7] = 77;
  set_DisplayDefaults(config);
  EXPECT_EQ(config.initialized, 1);
  EXPECT_EQ(config.fieldRows[kSeparatorRow].fieldName, u"keep");
  EXPECT_EQ(config.fieldRows[kSeparatorRow].label, std::u16string(65, u'-'));
  EXPECT_EQ(config.fieldRows[8].label, u"keep");
  EXPECT_EQ(config.colours[12], (ColourRow{u"keep", 0x123456}));
  EXPECT_EQ(config.numbers[7], 77);
  EXPECT_EQ(config.numbers[kRewrapWidth], 38);
  EXPECT_EQ(config.numbers[kFontLarge], 14);
  EXPECT_EQ(config.numbers[kFontMedium], 11);
  EXPECT_EQ(config.numbers[kFontSmall], 9);
  EXPECT_EQ(config.fieldRows[0], (FieldRow{u"ID", u"Ｉ　Ｄ：", 0, 0, 1}));
  EXPECT_EQ(config.fieldRows[3], (FieldRow{u"ＣＣ", u"Ｃ　Ｃ：", 1, 1, 4}));
  EXPECT_EQ(config.fieldRows[6], FieldRow{});
}

TEST(DisplayDefaults, ColourPartResetsTextColoursToBlack) {
  DisplayConfig config;
  // The non-zero filling proves that the zeros found below were written by the call.
  for (ColourRow& row : config.colours) row.colour = 0xABCDEF;
  set_ColourDefaults(config);
  const std::uint32_t backgrounds[] = {0xE0E0E0, 0xC0FFFF, 0xC0FFC0, 0xC0E0FF, 0xC0FFFF};
  for (int area = 0; area < kAreaCount; ++area) {
    EXPECT_EQ(config.background(area), backgrounds[area]) << area;
    EXPECT_EQ(config.text_colour(area), 0u) << area;
    EXPECT_TRUE(config.colours[kAreaCount + area].areaName.empty());
  }
  // Row 10 lies behind the background and text colour rows and must keep the filling.
  EXPECT_EQ(config.colours[10].colour, 0xABCDEFu);
}

// Reading the file as load does: which files give the defaults and which are kept as stored.
TEST(DisplayConfigLoad, FilesThatGiveTheDefaults) {
  DisplayConfig custom = defaults();
  custom.fieldRows[1].label = u"題名：";
  custom.numbers[kHistoryCount] = 12;
  DisplayConfig uninitialised = custom;
  // With initialized 0 the stored record is still read, then the defaults are laid over it. The
  // label of row 1 and the history count are lost, while row 9, which the defaults leave alone,
  // survives.
  uninitialised.initialized = 0;
  uninitialised.fieldRows[9].label = u"row 9 stays";
  DisplayConfig uninitialised_after = defaults();
  uninitialised_after.fieldRows[9].label = u"row 9 stays";

  struct Case {
    const char* name;
    std::optional<std::string> file;  // nullopt: no file
    DisplayConfig expected;
  };
  const std::string custom_bytes = encode_DisplayConfig(custom);
  // A file that does not decode gives the plain defaults and nothing from its intact part, even
  // when just the last byte is missing.
  const Case cases[] = {
      {"no file", std::nullopt, defaults()},
      {"empty file", std::string(), defaults()},
      {"truncated file", custom_bytes.substr(0, 300), defaults()},
      {"truncated inside the numbers", custom_bytes.substr(0, custom_bytes.size() - 1), defaults()},
      {"initialized 0 with data", encode_DisplayConfig(uninitialised), uninitialised_after},
      {"a stored record", custom_bytes, custom},
      {"a stored record and old bytes after it", custom_bytes + "old tail", custom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const ProgramHome home = folder.home();
    if (c.file) write_bytes(folder.path() / "kelkel2.ini", *c.file);
    AppSettings settings = default_AppSettings(home);
    DisplayConfig display;
    display.numbers[10] = 99;  // whatever was in memory is replaced
    load_SettingsFiles(home, settings, display, std::nullopt);
    EXPECT_EQ(display, c.expected);
  }
}

}  // namespace
}  // namespace kel
