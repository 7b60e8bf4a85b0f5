// kelkel-cli settings: prints the settings as the desktop program loads them at start (the named
// store, the text file and the display configuration file of the program home), for checking.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_settings.h"
#include "app/display_config.h"
#include "app/program_home.h"
#include "app/settings_files.h"
#include "cli/cli_command.h"
#include "cli/cli_io.h"
#include "jcode/utf8.h"
#ifdef KEL_HAVE_SETTINGS_STORE
#include "app/store/settings_store.h"
#endif

namespace kel::cli {
namespace {

constexpr const char* kHelp =
    "usage: kelkel-cli settings\n"
    "\n"
    "Loads the settings as the desktop program does at start and prints them as UTF-8, one\n"
    "\"key = value\" line each: the paths of the program home and of the settings files, the\n"
    "settings record (DataHld, TensouHld, HomeADR, z, left, top, width, height, fontsz, treeWidth,\n"
    "treeDSP, DBGlidwidth0..9, keepOriginals), the recent data files recentFiles0..19 (files that no longer exist\n"
    "are already packed out) and the display configuration (initialized, fieldRows0..10,\n"
    "colours0..20, numbers0..10). Control characters and \"\\\" in values are written as \\r, \\n,\n"
    "\\t, \\xNN and \\\\. The frame position is not checked against a screen.\n"
    "\n"
    "The program home is the folder of the executable, or $KELKEL_HOME when set; the named store is\n"
    "$XDG_CONFIG_HOME/kelkel.ini (default ~/.config/kelkel.ini).\n";

// A value on one line: control characters and backslashes escaped, the rest as UTF-8.
std::string printable(std::u16string_view text) {
  // Works on UTF-16 units. Every escaped character lies below 0x80, so surrogate pairs pass
  // through whole and the conversion to UTF-8 sees them intact.
  std::u16string escaped;
  escaped.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'\\':
        // Doubling the backslash keeps the output unambiguous: a typed backslash followed by "n"
        // prints as \\n, a real line feed as \n.
        escaped += u"\\\\";
        break;
      case u'\r':
        escaped += u"\\r";
        break;
      case u'\n':
        escaped += u"\\n";
        break;
      case u'\t':
        escaped += u"\\t";
        break;
      default:
        // Takes the control characters without a short form of their own, and DEL.
        if (c < 0x20 || c == 0x7F) {
          static constexpr char16_t kHex[] = u"0123456789ABCDEF";
          escaped += u"\\x";
          // c is at most 0x7F here, so both halves index within the 16 digits. 0x1B gives \x1B and
          // 0x7F gives \x7F.
          escaped.push_back(kHex[c >> 4]);
          escaped.push_back(kHex[c & 0xF]);
        } else {
          escaped.push_back(c);
        }
    }
  }
  return utf8::from_utf16(escaped);
}

// Collects all lines in memory, and the command writes them in one go at its end. An exception
// while the settings are loaded therefore leaves no half-printed list.
class Printer {
 public:
  // Every text value passes through printable, which keeps the rule of one line per key even for
  // values with line breaks.
  void text(const std::string& key, std::u16string_view value) { out_ += key + " = " + printable(value) + "\n"; }
  void number(const std::string& key, long long value) { out_ += key + " = " + std::to_string(value) + "\n"; }
  void colour(const std::string& key, std::uint32_t value) {
    // "0x" with eight digits and the closing null takes 11 characters, so 16 are enough for any
    // 32-bit value. The value 255 prints as 0x000000FF.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(value));
    out_ += key + " = " + buffer + "\n";
  }
  // Returns a reference into the printer, so the text must be used while the printer exists.
  const std::string& output() const { return out_; }

 private:
  std::string out_;
};

// Makes the string that the Printer methods take and that a suffix can be added to; a string_view
// does not convert to std::string by itself.
std::string key_of(std::string_view key) { return std::string(key); }

int run_settings(const std::vector<std::string>& args) {
  if (!args.empty()) throw UsageError("takes no arguments, not '" + args[0] + "'");

  const ProgramHome home = program_home();
  // Both records are filled by one of the two loading branches below, and nothing may be printed
  // from them before that.
  AppSettings settings;
  DisplayConfig display;
  Printer p;
  p.text("programFolder", home.folder);
  p.text("programName", home.name);
  p.text("templateFile", home.template_path());
#ifdef KEL_HAVE_SETTINGS_STORE
  load_Settings(home, settings, display, std::nullopt);
  p.text("settingsStore", settings_store_path());
#else
  // Built without the settings store: its values are the defaults.
  settings = default_AppSettings(home);
  // The defaults have to be assigned first. Assigned after this call, they would replace the whole
  // record, including what the files had put into it.
  load_SettingsFiles(home, settings, display, std::nullopt);
  // The key is printed in this build too, so that a reader of the output finds the same keys in
  // both builds.
  p.text("settingsStore", u"");
#endif
  p.text("settingsText", home.settings_text_path());
  p.text("displayConfig", home.display_config_path());

  p.text(key_of(kKeyDataHld), settings.DataHld);
  p.text(key_of(kKeyTensouHld), settings.TensouHld);
  p.text(key_of(kKeyHomeADR), settings.HomeADR);
  p.number(key_of(kKeyZ), settings.z);
  p.number(key_of(kKeyLeft), settings.left);
  p.number(key_of(kKeyTop), settings.top);
  p.number(key_of(kKeyWidth), settings.width);
  p.number(key_of(kKeyHeight), settings.height);
  p.number(key_of(kKeyFontsz), settings.fontsz);
  p.number(key_of(kKeyTreeWidth), settings.treeWidth);
  p.number(key_of(kKeyTreeDSP), settings.treeDSP);
  // The column number is added straight to the key prefix, so the first column's key ends in 0.
  for (int i = 0; i < kGridColumnCount; ++i) {
    p.number(key_of(kKeyDBGlidwidthPrefix) + std::to_string(i), settings.DBGlidwidth[i]);
  }
  p.number(key_of(kKeyKeepOriginals), settings.keepOriginals);
  // Prints all slots, unused ones included, so the number of lines does not depend on how many
  // files are remembered.
  for (int i = 0; i < kRecentUsed; ++i) p.text("recentFiles" + std::to_string(i), settings.recentFiles.entries[i]);

  p.number("initialized", display.initialized);
  // Each row becomes five lines that share a prefix ending in a dot, such as "fieldRows3.label"
  // and "fieldRows3.order".
  for (int i = 0; i < kFieldRowCount; ++i) {
    const FieldRow& row = display.fieldRows[i];
    const std::string key = "fieldRows" + std::to_string(i) + ".";
    p.text(key + "fieldName", row.fieldName);
    p.text(key + "label", row.label);
    p.number(key + "showLabel", row.showLabel);
    p.number(key + "showValue", row.showValue);
    p.number(key + "order", row.order);
  }
  // The colour goes through its own method to be printed in hexadecimal, which shows its single
  // bytes; a decimal number would hide them.
  for (int i = 0; i < kColourRowCount; ++i) {
    const std::string key = "colours" + std::to_string(i) + ".";
    p.text(key + "areaName", display.colours[i].areaName);
    p.colour(key + "colour", display.colours[i].colour);
  }
  for (int i = 0; i < kNumberCount; ++i) p.number("numbers" + std::to_string(i), display.numbers[i]);

  // The only write of the command, reached once every value has been formatted.
  write_output(p.output());
  return kExitOk;
}

}  // namespace

KEL_CLI_COMMAND("settings", "print the settings, recent data files and display configuration as loaded", kHelp,
                run_settings)

}  // namespace kel::cli
