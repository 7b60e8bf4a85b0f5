/*
 * Keeps a fixed-size list of recent paths by moving strings within its array, and derives the menu
 * rows from it. List index i belongs to menu entry i + 1, because entry 0 is the separator; the
 * functions convert between the two with + 1 and - 1. Adding and removing both end in
 * check_RecentItem, which sets currentRecent, checkedRecentItem and the check marks together.
 * Compacting and moving to the top change no check marks, and compacting learns through the
 * caller's predicate which files exist.
 */
#include "app/recent_files.h"

#include "jcode/ignore_case.h"

namespace kel {

namespace {

constexpr int kExtensionLength = 4;  // ".mdb"

// Entries 0..k-1 move to 1..k; entry 0 := path.
void put_on_top(RecentFiles& list, int k, std::u16string path) {
  // Runs downwards so that each entry is moved on before it is overwritten: with k = 2, entry 1
  // goes to 2, then entry 0 to 1. The old text of entry k is lost, so a caller that needs it takes
  // it out first.
  for (int i = k; i > 0; --i) list.entries[i] = std::move(list.entries[i - 1]);
  list.entries[0] = std::move(path);
}

}  // namespace

void check_RecentItem(RecentFiles& list, int item) {
  if (item < 0 || item >= kRecentMenuEntries) return;
  list.currentRecent = static_cast<std::int16_t>(item - 1);
  // Clearing the old mark before setting the new one keeps the mark when the same item is chosen
  // again.
  if (list.checkedRecentItem != 0) list.checked[list.checkedRecentItem] = false;
  if (item > 0) list.checked[item] = true;
  list.checkedRecentItem = static_cast<std::uint8_t>(item);
}

void add_RecentFile(RecentFiles& list, std::u16string_view path) {
  int k = -1;
  for (int i = 0; i < kRecentUsed && k < 0; ++i) {
    if (equal_IgnoringCase(list.entries[i], path)) k = i;
  }
  // Runs only when no equal path was found, since k is then still -1.
  for (int i = 0; i < kRecentUsed && k < 0; ++i) {
    if (list.entries[i].empty()) k = i;
  }
  if (k < 0) k = kRecentUsed - 1;  // the oldest entry is dropped
  // The copy is made before any entry moves, so `path` may view an entry of this very list.
  put_on_top(list, k, std::u16string(path));
  list.checked.fill(false);
  check_RecentItem(list, 1);
}

void remove_RecentFile(RecentFiles& list, std::u16string_view path) {
  for (int k = 0; k < kRecentUsed; ++k) {
    if (list.entries[k] != path) continue;
    list.checked[k + 1] = false;
    for (int i = k; i < kRecentUsed - 1; ++i) list.entries[i] = std::move(list.entries[i + 1]);
    list.entries[kRecentUsed - 1].clear();
    if (k == list.currentRecent) list.currentRecent = -1;
    break;
  }
  check_RecentItem(list, list.currentRecent + 1);
}

void compact_RecentFiles(RecentFiles& list, const std::function<bool(const std::u16string&)>& file_exists) {
  int next = 0;
  for (int i = 0; i < kRecentUsed; ++i) {
    std::u16string entry = std::move(list.entries[i]);
    // `next` never exceeds i, so an entry is written back to its own slot or an earlier one, never
    // over one not yet looked at.
    list.entries[i].clear();
    if (!entry.empty() && file_exists(entry)) list.entries[next++] = std::move(entry);
  }
}

void move_CurrentRecentToTop(RecentFiles& list) {
  const int current = list.currentRecent;
  if (current > 0 && current < kRecentSlots) {
    std::u16string path = std::move(list.entries[current]);
    put_on_top(list, current, std::move(path));
    list.currentRecent = 0;
  }
}

std::u16string recent_DisplayName(std::u16string_view path, std::u16string_view dataFolder) {
  std::u16string_view name = path;
  if (find_IgnoringCase(path, dataFolder) != std::u16string_view::npos) {
    name = dataFolder.size() <= path.size() ? path.substr(dataFolder.size()) : std::u16string_view{};
  }
  if (name.size() < kExtensionLength) return u"";
  return std::u16string(name.substr(0, name.size() - kExtensionLength));
}

std::u16string recent_Caption(int index, std::u16string_view path, std::u16string_view dataFolder) {
  std::u16string caption = u"&";
  // Index 0 gives "1", index 8 gives "9", and index 9 and later give "0".
  caption.push_back(index < 9 ? static_cast<char16_t>(u'1' + index) : u'0');
  caption.push_back(u' ');
  caption += recent_DisplayName(path, dataFolder);
  return caption;
}

std::array<RecentMenuItem, kRecentMenuEntries> show_RecentMenu(const RecentFiles& list, std::u16string_view dataFolder,
                                                               int historyCount) {
  std::array<RecentMenuItem, kRecentMenuEntries> menu{};
  menu[0] = RecentMenuItem{true, u"-", list.checked[0]};
  for (int i = 0; i < kRecentUsed; ++i) {
    RecentMenuItem& item = menu[i + 1];
    item.checked = list.checked[i + 1];
    if (i < historyCount && !list.entries[i].empty()) {
      item.visible = true;
      item.caption = recent_Caption(i, list.entries[i], dataFolder);
    }
  }
  return menu;
}

}  // namespace kel
