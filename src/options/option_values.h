#pragma once
// The options window without its widgets: the values its controls hold, loading them from the
// records in memory, the folder check of both buttons, the question when the folders in force are
// unusable, and storing the values into AppSettings and DisplayConfig. Nothing here writes a file:
// the records reach their files at shut-down.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/app_settings.h"
#include "app/display_config.h"

namespace kel::options {

inline constexpr int kShownFieldRows = 7;  // rows 0..6 of fieldRows; row 7's label is the separator
inline constexpr std::u16string_view kDataFolderLabel = u"データホルダの指定";
inline constexpr std::u16string_view kTransferFolderLabel = u"転送用ホルダの指定";
inline constexpr std::u16string_view kBadFolderSuffix = u"　が不良です。再設定してください。";
inline constexpr std::u16string_view kUnusableFoldersQuestion =
    u"現在の設定を、登録しないとプログラムを起動できません。\r\n登録しない場合はプログラムを終了します。\r\n登録します"
    u"か。";

struct FieldRowTexts {
  std::u16string fieldName;  // Label2(i), not editable
  std::u16string label;      // Text2(i)
  bool showLabel = false;    // Check1(i)
  bool showValue = false;    // Check2(i)
  std::u16string order;      // Text3(i)
};

struct OptionValues {
  std::u16string homeADR;                 // Text1(9)
  std::array<std::u16string, 2> folders;  // Text1(0) data folder, Text1(1) transfer folder
  std::array<FieldRowTexts, kShownFieldRows> rows;
  std::u16string separator;                             // Text2(7)
  std::array<std::u16string, kAreaCount> areaNames;     // Label4(i)
  std::array<std::uint32_t, 2 * kAreaCount> colours{};  // Picture1(k), 0x00BBGGRR
  std::array<std::u16string, 2> numbers;                // Text4(0) 履歴の数, Text4(1) 文字数変更の既定値
  bool keepOriginals = true;                            // "元のメールを保存する" (tab その他)
};

inline constexpr std::u16string_view kKeepOriginalsCaption = u"元のメールを保存する";

// Loading the window: the folder texts from AppSettings, the tabs from DisplayConfig.
OptionValues load_Options(const AppSettings& settings, const DisplayConfig& display);
// set_koumoku, set_col, set_suu: one tab's values from DisplayConfig.
void set_koumoku(OptionValues& values, const DisplayConfig& display);
void set_col(OptionValues& values, const DisplayConfig& display);
void set_suu(OptionValues& values, const DisplayConfig& display);

// The number at the start of a text (blanks first allowed, an optional sign, digits of either
// width), 0 when there is none; saturated to the 16-bit range.
std::int16_t leading_Number(std::u16string_view text);
// A spin button: the box's number plus `delta`, in decimal.
std::u16string spin_Text(std::u16string_view text, int delta);

// The folder check of one box (0 data, 1 transfer): a final "/" is appended to the text; an
// existing folder passes; a missing one is created one level deep (its parent must exist). false
// when the box is unusable (empty, not absolute, shorter than 4 characters and missing, or not
// creatable).
bool check_FolderBox(std::u16string& text);
// The message for an unusable box: its label caption followed by kBadFolderSuffix.
std::u16string bad_folder_message(int box);
// Both boxes in order; -1 when both pass, else the index of the first unusable one (the boxes
// before it have been completed with their "/").
int check_Folders(OptionValues& values);

// The folders in force (DataHld, TensouHld) both exist.
bool folders_in_force_usable(const AppSettings& settings);

// "設定(&O)": every value into the records. 履歴の数 and 文字数変更の既定値 are raised to 1;
// 履歴の数 is lowered to 20.
void store_Options(const OptionValues& values, AppSettings& settings, DisplayConfig& display);

}  // namespace kel::options
