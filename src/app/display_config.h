#pragma once
// DisplayConfig: what the user tunes about the display (result-list field rows and separator line,
// the colours of five screen areas, the recent-file count, the default re-wrap width and three
// font sizes), its defaults, and its binary file form "kelkel2.ini": little-endian, no padding,
// each string as a 2-byte byte count followed by its Shift JIS bytes, members in declaration order.
// With the defaults the file is 445 bytes long.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kel {

struct FieldRow {
  std::u16string fieldName;    // a field of table "ログ"; empty = unused row
  std::u16string label;        // shown before the value in the result list
  std::int16_t showLabel = 0;  // options column "項目名表示"
  std::int16_t showValue = 0;  // options column "項目表示"
  std::int16_t order = 0;      // options column "表示順"

  bool operator==(const FieldRow&) const = default;
};

struct ColourRow {
  std::u16string areaName;   // the area's caption in the options window
  std::uint32_t colour = 0;  // 0x00BBGGRR

  bool operator==(const ColourRow&) const = default;
};

inline constexpr int kFieldRowCount = 11;
inline constexpr int kColourRowCount = 21;
inline constexpr int kNumberCount = 11;

// Indexes into DisplayConfig::fieldRows, colours and numbers.
inline constexpr int kSeparatorRow = 7;  // fieldRows[7].label is the line between records
inline constexpr int kAreaCount = 5;     // colours[i] background, colours[5 + i] text of area i
enum DisplayArea : int { kAreaSearch = 0, kAreaData = 1, kAreaResult = 2, kAreaCodeInput = 3, kAreaCodeOutput = 4 };
enum DisplayNumber : int { kHistoryCount = 0, kRewrapWidth = 1, kFontLarge = 2, kFontMedium = 3, kFontSmall = 4 };

struct DisplayConfig {
  std::int16_t initialized = 0;  // 1 once defaults have been set
  std::array<FieldRow, kFieldRowCount> fieldRows{};
  std::array<ColourRow, kColourRowCount> colours{};
  std::array<std::int16_t, kNumberCount> numbers{};

  std::uint32_t background(int area) const { return colours[area].colour; }
  std::uint32_t text_colour(int area) const { return colours[kAreaCount + area].colour; }

  bool operator==(const DisplayConfig&) const = default;
};

// initialized := 1, then the three parts below in this order.
void set_DisplayDefaults(DisplayConfig& config);
// Rows 0..6 and the label of row 7; other rows keep their values.
void set_FieldRowDefaults(DisplayConfig& config);
// Rows 0..4 (names and background colours) and the colours of rows 5..9 (black).
void set_ColourDefaults(DisplayConfig& config);
// numbers 0..4 := 5, 38, 14, 11, 9.
void set_NumberDefaults(DisplayConfig& config);

// The record in its file form. A string longer than 65535 Shift JIS bytes is cut to the last whole
// character that fits, so the length field always tells the truth.
std::string encode_DisplayConfig(const DisplayConfig& config);

// Reads the record from the first bytes of `bytes`; bytes after the record are ignored (an older,
// longer file leaves them). nullopt when the bytes end before the record does, i.e. a truncated
// file whose lengths announce more than it holds; callers treat that like a missing file.
std::optional<DisplayConfig> decode_DisplayConfig(std::string_view bytes);

// Size of the file form of `config` in bytes.
std::size_t encoded_size(const DisplayConfig& config);

}  // namespace kel
