#pragma once
// The two settings files of the program folder and the file steps of loading and saving the
// settings (the named store's steps are in app/store/settings_store.h, which calls these).
//
// "kelkel.ini": Shift JIS text, CR LF line ends, 22 lines: top, left (decimal), then recent
// entries 0..19 (one full path per line, empty lines for empty entries).
// "kelkel2.ini": DisplayConfig in its file form (app/display_config.h).
// Failures are never reported: reading falls back to defaults, writing does what it can.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_settings.h"
#include "app/display_config.h"
#include "app/program_home.h"

namespace kel {

// Screen size in twips, for the rule that puts a frame beyond the screen back at 0.
struct ScreenSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The 22 lines of the text file. An entry that Shift JIS cannot hold exactly, or that holds a line
// break, is written as an empty line (it could not be read back as the same path).
std::string encode_SettingsText(const AppSettings& settings);

// Applies the text file's lines to `settings`: lines 1 and 2, when they hold a decimal number
// (blanks around it ignored), override `top` and `left`; lines 3..22 set recent entries 0..19
// exactly as written. A missing or unreadable line leaves `top`/`left` as they are and clears the
// recent entry it stands for; lines end with CR LF (a lone LF is accepted too).
void decode_SettingsText(std::string_view bytes, AppSettings& settings);

// Whole file as bytes; nullopt when it cannot be read.
std::optional<std::string> read_WholeFile(std::u16string_view path);
// Creates or overwrites the file with `bytes`; false on failure.
bool write_WholeFile(std::u16string_view path, std::string_view bytes);
// Writes `bytes` at the first byte of the file, creating it when missing, without truncating it
// (bytes of an older, longer file stay beyond). false on failure.
bool overwrite_FileStart(std::u16string_view path, std::string_view bytes);

// Reads the display configuration file: the record as stored, or an all-zero record when the file
// is missing, empty or truncated. Does not apply the defaults.
DisplayConfig read_DisplayConfigFile(std::u16string_view path);

// Steps 2..6 of loading, after the store has filled `settings` (or its defaults): the text file,
// the display configuration file with the defaults when it holds none, the recent list packed to
// the files that still exist, and `top`/`left` brought back to 0 when negative or (with a screen)
// beyond the screen.
void load_SettingsFiles(const ProgramHome& home, AppSettings& settings, DisplayConfig& display,
                        std::optional<ScreenSize> screen);

// Steps 2..3 of saving: the text file, then the display configuration file. Failures ignored;
// the result tells whether both files were written (for tests and the command line).
bool save_SettingsFiles(const ProgramHome& home, const AppSettings& settings, const DisplayConfig& display);

}  // namespace kel
