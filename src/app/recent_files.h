#pragma once
// The recent data-file list `recentFiles` and its rules, kept apart from any window: the list
// operations change the entries, `currentRecent`, `checkedRecentItem` and the check marks of the
// menu entries mnuFileArray 0..20; `show_RecentMenu` tells the window which menu entries are
// visible and with which captions, so the desktop program mirrors the list in its menu.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kel {

inline constexpr int kRecentSlots = 21;        // entries 0..20; entry 20 is never used
inline constexpr int kRecentUsed = 20;         // entries 0..19 hold paths
inline constexpr int kRecentMenuEntries = 21;  // mnuFileArray 0 (the design-time "-") .. 20

struct RecentFiles {
  std::array<std::u16string, kRecentSlots> entries{};  // full paths, most recent first; "" = empty
  std::int16_t currentRecent = -1;                     // index of the open data file; -1 = none
  std::uint8_t checkedRecentItem = 0;                  // menu entry with the check mark; 0 = none
  std::array<bool, kRecentMenuEntries> checked{};      // check mark of mnuFileArray i

  std::u16string& operator[](int i) { return entries[i]; }
  const std::u16string& operator[](int i) const { return entries[i]; }
  bool operator==(const RecentFiles&) const = default;
};

// One menu entry mnuFileArray i as `show_RecentMenu` leaves it.
struct RecentMenuItem {
  bool visible = false;
  std::u16string caption;  // "&1 name" .. "&9 name", "&0 name" from the tenth entry on
  bool checked = false;

  bool operator==(const RecentMenuItem&) const = default;
};

// currentRecent := item - 1; the check mark moves from checkedRecentItem to menu entry `item`
// (none when item is 0). Items outside 0..20 are ignored.
void check_RecentItem(RecentFiles& list, int item);

// Opening `path`: an entry equal ignoring case (else the first empty entry, else entry 19, which
// is dropped) moves to the top with the new letter case; the entries above it move down one.
// Then all check marks are cleared and menu entry 1 is checked (currentRecent = 0).
void add_RecentFile(RecentFiles& list, std::u16string_view path);

// Opening `path` failed: the first entry equal to it (case-sensitive) is taken out and the rest
// close up; if it was the open one, currentRecent := -1. Then check_RecentItem(currentRecent + 1).
void remove_RecentFile(RecentFiles& list, std::u16string_view path);

// At start: entries 0..19 whose file no longer exists are cleared and the existing ones are packed
// at the front in their previous order.
void compact_RecentFiles(RecentFiles& list, const std::function<bool(const std::u16string&)>& file_exists);

// At shut-down: the entry currentRecent (when > 0) moves to index 0 and the entries above it move
// down one; currentRecent becomes 0.
void move_CurrentRecentToTop(RecentFiles& list);

// The name shown for a recent path: when `dataFolder` occurs in it (ignoring case), the part after
// as many characters as `dataFolder` has, otherwise the whole path; either without its last 4
// characters (the extension). A remainder shorter than 4 characters gives "".
std::u16string recent_DisplayName(std::u16string_view path, std::u16string_view dataFolder);

// Caption of the menu entry for list index i (0-based): "&" + (i < 9 ? i + 1 : 0) + " " + name.
std::u16string recent_Caption(int index, std::u16string_view path, std::u16string_view dataFolder);

// The menu entries mnuFileArray 0..20 after show_RecentMenu: entry i + 1 is visible with its
// caption when i < historyCount (DisplayConfig numbers 0) and entry i is not empty, otherwise
// hidden. Entry 0 is the design-time "-" (visible, in the hidden submenu). Check marks as in the
// list.
std::array<RecentMenuItem, kRecentMenuEntries> show_RecentMenu(const RecentFiles& list, std::u16string_view dataFolder,
                                                               int historyCount);

}  // namespace kel
