#pragma once
// AppSettings: everything the program remembers between runs apart from the display
// configuration. The named store (section "Window") holds the members that have a key; `top`,
// `left` and the recent list also live in the text file "kelkel.ini" of the program folder.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/program_home.h"
#include "app/recent_files.h"

namespace kel {

inline constexpr int kGridColumnCount = 10;

// The support page opened by the support command: the help page beside the read-me.
inline constexpr std::u16string_view kHelpPage = u"help/index.html";

// The section and keys of the named settings store, in the order in which they are written.
inline constexpr std::string_view kStoreSection = "Window";
inline constexpr std::string_view kKeyDataHld = "DataHld";
inline constexpr std::string_view kKeyTensouHld = "TensouHld";
inline constexpr std::string_view kKeyHomeADR = "HomeADR";
inline constexpr std::string_view kKeyZ = "z";
inline constexpr std::string_view kKeyLeft = "left";
inline constexpr std::string_view kKeyTop = "top";
inline constexpr std::string_view kKeyWidth = "width";
inline constexpr std::string_view kKeyHeight = "height";
inline constexpr std::string_view kKeyFontsz = "fontsz";
inline constexpr std::string_view kKeyTreeWidth = "treeWidth";
inline constexpr std::string_view kKeyTreeDSP = "treeDSP";
inline constexpr std::string_view kKeyDBGlidwidthPrefix = "DBGlidwidth";  // + column index 0..9
inline constexpr std::string_view kKeyKeepOriginals = "keepOriginals";

struct AppSettings {
  std::u16string DataHld;         // data folder, normally ending with "/"
  std::u16string TensouHld;       // transfer folder
  std::u16string HomeADR;         // support page address
  std::int32_t z = 0;             // kept unchanged between runs
  std::int32_t left = 0;          // frame left, twips
  std::int32_t top = 0;           // frame top, twips
  std::int32_t width = 0;         // kept unchanged between runs
  std::int32_t height = 0;        // kept unchanged between runs
  std::uint8_t fontsz = 1;        // kept unchanged between runs
  std::int32_t treeWidth = 1800;  // data-file tree width, twips
  std::int32_t treeDSP = 1;       // 0 hides the data-file tree
  std::array<std::int32_t, kGridColumnCount> DBGlidwidth{1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500};
  RecentFiles recentFiles;         // with currentRecent and checkedRecentItem
  std::int32_t keepOriginals = 1;  // 0: the import stores no original bytes beside the records

  bool operator==(const AppSettings&) const = default;
};

// The first-run settings of a program home: DataHld = folder + "data/", TensouHld = folder +
// "kelkel/", HomeADR = the help page of the install folder, the numeric defaults above, an empty recent list.
AppSettings default_AppSettings(const ProgramHome& home);

// A stored number: a decimal integer with an optional sign, blanks around it allowed; nullopt for
// anything else (empty, letters, fractions, out of the 32-bit range).
std::optional<std::int32_t> parse_StoredInt(std::u16string_view text);

// Decimal text without padding.
std::u16string format_StoredInt(std::int64_t value);

}  // namespace kel
