#pragma once
// The named settings store and the whole of loading and saving the settings. The store is a
// QSettings INI file of its own name in its own folder of the user's configuration folder
// ($XDG_CONFIG_HOME/kelkel/store.ini), section "Window", one decimal or text value per key, so
// that it never shares a name with the program home's "kelkel.ini" whatever folder the home is.
// While it does not exist, the store of earlier versions ($XDG_CONFIG_HOME/kelkel.ini) is read
// (once: the next shut-down writes the new store). A store that is not a regular file of at most
// kSettingsFileLimit bytes reads as empty (the defaults); a folder, FIFO or device in its place is
// not written over, a larger file is replaced by the next shut-down. A stored
// number that is not a decimal integer reads as its default.

#include <optional>
#include <string>

#include "app/app_settings.h"
#include "app/display_config.h"
#include "app/program_home.h"
#include "app/settings_files.h"

namespace kel {

// The store file of this user ($XDG_CONFIG_HOME, else ~/.config, + "/kelkel/store.ini").
std::u16string settings_store_path();
// Where earlier versions kept it ($XDG_CONFIG_HOME + "/kelkel.ini"); read while the store is missing.
std::u16string old_settings_store_path();

// Reads the store's keys into `settings`; a missing key or a bad number keeps the member's value.
void read_SettingsStore(AppSettings& settings);
// Writes the store's keys in their order. false when the store could not be written.
bool write_SettingsStore(const AppSettings& settings);

// The folder where the file dialogs of one kind of file last chose one, kept in the store's
// section "Folders" (one key per kind, written when a choice is made). "" when none is stored or
// the store cannot be read.
inline constexpr std::string_view kFolderSection = "Folders";
std::u16string read_LastFolder(std::string_view kind);
// false when the store could not be written (not a regular file, or no place for it).
bool write_LastFolder(std::string_view kind, const std::u16string& folder);

// At start: `settings` := defaults of `home`, then the store, the text file, the display
// configuration file (or its defaults), the recent list packed, top/left checked against the
// screen when one is given.
void load_Settings(const ProgramHome& home, AppSettings& settings, DisplayConfig& display,
                   std::optional<ScreenSize> screen);

// At shut-down: the store, then the two files. Failures are ignored; the result says whether
// everything was written.
bool save_Settings(const ProgramHome& home, const AppSettings& settings, const DisplayConfig& display);

}  // namespace kel
