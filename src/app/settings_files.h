#pragma once
// The two settings files of the program folder and the file steps of loading and saving the
// settings (the named store's steps are in app/store/settings_store.h, which calls these).
//
// "kelkel.ini": Shift JIS text, CR LF line ends, 22 lines: top, left (decimal), then recent
// entries 0..19 (one full path per line, empty lines for empty entries). An entry that Shift JIS
// cannot hold exactly (é, an emoji) or that holds a line break is written in the marked form: the
// UTF-8 byte order mark EF BB BF, then the path in UTF-8 with "\" written "\\", CR "\r" and LF "\n".
// No line of an older file starts with those bytes (they do not begin any Shift JIS text of an
// absolute path), so every file written before reads as it did.
// "kelkel2.ini": DisplayConfig in its file form (app/display_config.h).
// Only regular files (or links to one) of at most kSettingsFileLimit bytes are read; a folder, a
// FIFO, a device or a larger file counts as missing. Writing never waits on a FIFO and never
// writes into anything but a regular file.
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

// Settings files larger than this are not read; no file the program writes comes near it (the
// largest display configuration is under 3 MB).
inline constexpr std::size_t kSettingsFileLimit = std::size_t{4} << 20;

// The 22 lines of the text file; entries in Shift JIS, or in the marked form when Shift JIS cannot
// hold them on one line.
std::string encode_SettingsText(const AppSettings& settings);

// One recent entry as a line of the text file (without its end), and back.
std::string encode_RecentLine(std::u16string_view entry);
std::u16string decode_RecentLine(std::string_view line);

// Applies the text file's lines to `settings`: lines 1 and 2, when they hold a decimal number
// (blanks around it ignored), override `top` and `left`; lines 3..22 set recent entries 0..19
// exactly as written (either form). A missing or unreadable line leaves `top`/`left` as they are
// and clears the recent entry it stands for; lines end with CR LF (a lone LF is accepted too).
void decode_SettingsText(std::string_view bytes, AppSettings& settings);

// True when `path` is a regular file (or a link to one) of at most `limit` bytes.
bool is_ReadableSettingsFile(std::u16string_view path, std::size_t limit = kSettingsFileLimit);
// The whole file as bytes when it is a regular file of at most `limit` bytes; nullopt otherwise
// (missing, unreadable, a folder, a FIFO, a device, larger). Never blocks.
std::optional<std::string> read_SettingsFile(std::u16string_view path, std::size_t limit = kSettingsFileLimit);
// Creates or overwrites the file with `bytes`; false on failure or when `path` is not a regular
// file (a folder, a FIFO, a device).
bool write_WholeFile(std::u16string_view path, std::string_view bytes);
// Writes `bytes` at the first byte of the file, creating it when missing, without truncating it
// (bytes of an older, longer file stay beyond). false on failure or when not a regular file.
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
