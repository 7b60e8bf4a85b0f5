#include "datafiles/data_files.h"

#include <stdlib.h>

#include <errno.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/recent_files.h"
#include "datafiles/layout_conversion.h"
#include "db/compaction.h"
#include "db/data_file.h"
#include "db/db_error.h"
#include "db/exclusive_hold.h"
#include "db/folder_lock.h"
#include "db/messages.h"
#include "jcode/ignore_case.h"
#include "jcode/utf8.h"
#include "legacy/legacy_file.h"
#include "legacy/migration.h"
#include "search/index_build.h"

namespace kel::datafiles {

using namespace kel::db;

namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kExtension = u".mdb";
constexpr std::u16string_view kDefaultDataFile = u"Kel.mdb";

bool is_separator(char16_t c) { return c == u'/' || c == u'\\'; }

// The path less its last 4 characters (the extension).
std::u16string without_extension(std::u16string_view path) {
  // "Kel.mdb" has 7 characters and gives "Kel". The size test keeps the unsigned subtraction from
  // wrapping on shorter text, which gives "".
  return std::u16string(path.substr(0, path.size() >= 4 ? path.size() - 4 : 0));
}

// Equal text is enough, even for files that do not exist. Otherwise the file system decides, which
// finds links and other spellings of one file; an error there means not the same.
bool same_file(std::u16string_view a, std::u16string_view b) {
  if (a.empty() || b.empty()) return false;
  if (equal_IgnoringCase(a, b)) return true;
  std::error_code ec;
  return fs::equivalent(to_fs_path(a), to_fs_path(b), ec);
}

// A file name, from the folder listing, equal to `name` ignoring case.
bool folder_has_name(const std::u16string& folder, std::u16string_view name) {
  std::error_code ec;
  // The error code forms do not throw: a folder that cannot be read ends the loop and counts as
  // having no such name.
  for (fs::directory_iterator it(to_fs_path(folder), ec), end; !ec && it != end; it.increment(ec))
    if (equal_IgnoringCase(from_fs_path(it->path().filename()), name)) return true;
  return false;
}

}  // namespace

DataFiles::DataFiles(UserInterface& ui, AppSettings& settings, ProgramHome home)
    : ui_(ui), settings_(settings), home_(std::move(home)) {}

DataFiles::~DataFiles() {
  // Record sets are closed ahead of the database they came from. Unlike close_DataFile, this does
  // not call on_unbound.
  formatSet_.close();
  templateDb_.close();
  nameSet_.close();
  baseSet_.close();
  dataDb_.close();
}

std::u16string DataFiles::data_folder() const { return settings_.DataHld; }

// ---- Template and new files

std::u16string DataFiles::New_File(const std::u16string& tmp) {
  // An existing file is returned untouched, whatever it contains; validating it is left to
  // open_DataFile.
  if (file_exists(tmp)) return tmp;
  if (!file_exists(template_path())) {
    ui_.message(std::u16string(kTemplateMissingMessage));
    return u"";
  }
  // The template is closed while it is being copied and opened again below, whether the copy
  // worked or not.
  close_org();
  std::error_code ec;
  const fs::path target = to_fs_path(tmp);
  if (!tmp.empty()) remove_side_files(target);
  // With copy_options::none an existing target is an error, so no file is overwritten. A copy
  // whose sync_file fails counts as not made.
  bool copied = !tmp.empty() && fs::copy_file(to_fs_path(template_path()), target, fs::copy_options::none, ec) &&
                sync_file(target);
  if (!copied) {
    // Clears away a partial copy. The directory test matters because fs::remove would delete an
    // empty folder of that name.
    if (!tmp.empty() && !fs::is_directory(target, ec)) fs::remove(target, ec);
    ui_.message(cannot_create_message(tmp));
  } else {
    sync_folder(target.parent_path());
  }
  open_org();
  return copied ? tmp : u"";
}

bool DataFiles::open_org() {
  // Closing first lets this be called again while the template is open.
  close_org();
  try {
    templateDb_ = Database::open(to_fs_path(template_path()), OpenOptions{.read_only = true});
    formatSet_ = templateDb_.open_record_set(u"format", RecordSetType::Dynaset);
    return true;
  } catch (const DbError&) {
    close_org();
    return false;
  }
}

void DataFiles::close_org() {
  formatSet_.close();
  templateDb_.close();
}

// ---- Opening and closing

int DataFiles::open_DataFile(const std::u16string& path) {
  if (legacy::is_legacy_file(to_fs_path(path))) return open_LegacyFile(path);
  try {
    dataDb_ = Database::open(to_fs_path(path), OpenOptions{.read_only = read_only_});
    baseSet_ = dataDb_.open_record_set(u"ログ", RecordSetType::Dynaset);
    if (!has_sender_field(baseSet_)) {
      ui_.message(not_a_data_file_message(path));
      baseSet_.close();
      dataDb_.close();
      set_caption(path);
      return 1;
    }
    dataDb_.open_record_set(u"format", RecordSetType::Dynaset);
    nameSet_ = dataDb_.open_record_set(u"名称", RecordSetType::Dynaset);
    // A data file of the earlier layout opened for writing is brought over once (read-only, it is
    // read as it is); the record sets are opened again on the new layout.
    if (!read_only_ && bring_LayoutOver(dataDb_, ui_, conversion_hooks) == db::LayoutConversion::Converted) {
      baseSet_ = dataDb_.open_record_set(u"ログ", RecordSetType::Dynaset);
      nameSet_ = dataDb_.open_record_set(u"名称", RecordSetType::Dynaset);
    }
    if (!open_org()) throw_error(err::kCannotOpen, template_path());
  } catch (const std::exception& e) {
    nameSet_.close();
    baseSet_.close();
    dataDb_.close();
    close_org();
    const auto* error = dynamic_cast<const DbError*>(&e);
    ui_.message(error && is_in_use(*error) ? in_use_message(path) : cannot_open_message(path));
    return 1;
  }
  bound_path_ = path;
  if (on_bound) on_bound(path);
  set_caption(path);
  return 0;
}

int DataFiles::open_LegacyFile(const std::u16string& path) {
  auto refuse = [&] {
    ui_.message(not_a_data_file_message(path));
    set_caption(path);
    return 1;
  };
  const fs::path source = to_fs_path(path);
  if (legacy::inspect_legacy_file(source) != legacy::LegacyKind::LegacyDataFile) return refuse();
  const fs::path target = legacy::converted_path(source);
  const std::u16string target_path = from_fs_path(target);
  // Not converted by the person's own choice (No, or STOP during the run): the question already
  // said what the file is, so nothing more is said.
  auto not_converted = [&] {
    set_caption(path);
    return 1;
  };
  // No is the default: a person who does not answer (or a tool without one) converts nothing.
  if (ui_.question(legacy::convert_question(path, target_path), Answer::No) != Answer::Yes) return not_converted();
  legacy::MigrationHooks hooks = conversion_hooks;
  if (!hooks.prepare_file) hooks.prepare_file = [this](const fs::path& converted) { build_Index(converted); };
  const legacy::MigrationResult result =
      legacy::migrate_legacy_file(source, target, to_fs_path(template_path()), hooks);
  if (!result.succeeded) {
    if (result.stopped) return not_converted();
    ui_.message(legacy::convert_failed_message(result.error));
    return refuse();
  }
  // The new file takes the legacy file's place in the recent list.
  RecentFiles& recent = settings_.recentFiles;
  if (recent.currentRecent >= 0 && same_file(recent[recent.currentRecent], path))
    recent[recent.currentRecent] = target_path;
  if (on_converted) on_converted(target_path);
  if (!result.notes.empty()) {
    std::u16string text;
    for (const std::u16string& note : result.notes) text += note + u"\r\n";
    ui_.message(text, MessageIcon::Information);
  }
  return open_DataFile(target_path);
}

// May be called with nothing open; on_unbound runs in that case too.
void DataFiles::close_DataFile() {
  nameSet_.close();
  baseSet_.close();
  dataDb_.close();
  close_org();
  bound_path_.clear();
  if (on_unbound) on_unbound();
}

bool DataFiles::dbopen(const std::u16string& fname) {
  if (!ends_with_IgnoringCase(fname, kExtension)) {
    ui_.message(wrong_extension_message(fname));
    return false;
  }
  RecentFiles& recent = settings_.recentFiles;
  // The previous file is closed before the new one is made or tested, so every failure below
  // leaves no data file open.
  if (recent.currentRecent >= 0) close_DataFile();
  const std::u16string path = New_File(fname);
  if (path.empty()) return false;  // template missing or the file could not be made (message shown)
  // Kept to restore the mark if opening fails. Items are counted from 1 and entries from 0, so a
  // saved 2 checks item 3, and a saved -1 gives item 0.
  const int saved = recent.currentRecent;
  add_RecentFile(recent, path);
  // Relies on add_RecentFile having made the new entry the current one.
  if (open_DataFile(recent[recent.currentRecent]) != 0) {
    remove_RecentFile(recent, path);
    recent.currentRecent = static_cast<std::int16_t>(saved);
    check_RecentItem(recent, saved + 1);
    return false;
  }
  return true;
}

// Each round settles on recent[0], falling back to the default file when that entry is empty, and
// tries to open it. A candidate that fails is removed from the list before the next round.
void DataFiles::open_StartFile() {
  RecentFiles& recent = settings_.recentFiles;
  const std::u16string folder = data_folder();
  const std::u16string default_path = with_trailing_slash(folder) + std::u16string(kDefaultDataFile);
  bool default_failed = false;
  for (;;) {
    if (!recent[0].empty())
      check_RecentItem(recent, 1);
    else
      recent.currentRecent = -1;

    // Only a file directly in the data folder is reopened.
    if (!recent[0].empty()) {
      const std::u16string& entry = recent[0];
      // The size test guarantees at least one character after the folder, which the search from
      // begin() + 1 below needs.
      bool direct = find_IgnoringCase(entry, folder) != std::u16string::npos && entry.size() > folder.size();
      if (direct) {
        // With folder "C:\data" and entry "C:\data\Kel.mdb" the rest is "\Kel.mdb": its first
        // character is skipped and no other separator follows, so the file is direct.
        // "C:\data\old\Kel.mdb" leaves a second separator and is not.
        std::u16string_view rest = std::u16string_view(entry).substr(folder.size());
        direct = std::find_if(rest.begin() + 1, rest.end(), is_separator) == rest.end();
      }
      if (!direct) recent[0].clear();
    }

    if (recent[0].empty()) {
      // The default file already failed once: start without a data file rather than loop.
      if (default_failed) {
        recent.currentRecent = -1;
        return;
      }
      if (file_exists(default_path)) {
        add_RecentFile(recent, default_path);
      } else {
        // If this fails, New_File has shown the message, recent[0] stays empty and the program
        // starts without a data file.
        std::u16string made = New_File(default_path);
        if (!made.empty()) add_RecentFile(recent, made);
      }
    }
    if (recent[0].empty()) {
      recent.currentRecent = -1;
      return;
    }
    // A copy, not a reference, because opening and removing can both change the list while the
    // name is still needed.
    const std::u16string candidate = recent[0];
    if (open_DataFile(candidate) == 0) return;
    if (equal_IgnoringCase(candidate, default_path)) default_failed = true;
    remove_RecentFile(recent, candidate);
  }
}

// ---- Caption and tree

void DataFiles::set_caption(const std::u16string& path) {
  std::u16string browser(kBrowserCaption);
  browser += u"  ";
  // Everything from "[" on is replaced, so a display name "Kel" gives "KelKel [ Kel ] ". seldata
  // depends on exactly this form.
  caption_ = browser.substr(0, browser.find(u'[')) + u"[ " + recent_DisplayName(path, data_folder()) + u" ] ";
}

std::u16string DataFiles::seldata() const {
  const std::size_t open = caption_.find(u"[ ");
  if (open == std::u16string::npos) return u"";
  const std::size_t start = open + 2;
  // Searching from the space after "[" lets "[ ]" be recognised: there the closing mark is found
  // before start, and the test below returns "" instead of letting the length wrap.
  const std::size_t close = caption_.find(u" ]", start - 1);
  if (close == std::u16string::npos || close < start) return u"";
  return caption_.substr(start, close - start);
}

std::vector<TreeEntry> DataFiles::TreeView() const {
  std::vector<TreeEntry> entries;
  const std::u16string folder = data_folder();
  entries.push_back(TreeEntry{folder, folder, true});
  std::vector<TreeEntry> files;
  std::error_code ec;
  for (fs::directory_iterator it(to_fs_path(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_error;
    if (!it->is_regular_file(type_error)) continue;
    const std::u16string name = from_fs_path(it->path().filename());
    if (name.size() <= kExtension.size() || !ends_with_IgnoringCase(name, kExtension)) continue;
    files.push_back(TreeEntry{without_extension(name), with_trailing_slash(folder) + name, false});
  }
  std::sort(files.begin(), files.end(), [](const TreeEntry& a, const TreeEntry& b) {
    auto fold = [](std::u16string s) {
      for (char16_t& c : s) c = fold_case(c);
      return s;
    };
    std::u16string fa = fold(a.text), fb = fold(b.text);
    return fa != fb ? fa < fb : a.text < b.text;
  });
  entries.insert(entries.end(), files.begin(), files.end());
  // The open file is always a node of the tree: one from elsewhere is listed under its folder.
  if (!bound_path_.empty() && std::none_of(files.begin(), files.end(), [&](const TreeEntry& file) {
        return equal_IgnoringCase(file.path, bound_path_);
      })) {
    const fs::path open_file = to_fs_path(bound_path_);
    const std::u16string name = from_fs_path(open_file.filename());
    const std::u16string parent = from_fs_path(open_file.parent_path());
    entries.push_back(TreeEntry{with_trailing_slash(parent), parent, true, true});
    entries.push_back(TreeEntry{without_extension(name), bound_path_, false, true});
  }
  return entries;
}

int DataFiles::select_TreeNode(const std::vector<TreeEntry>& entries) const {
  // The root is skipped, so with it at index 0 the first file gives 2. An empty bound_path_
  // matches no file entry.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].is_root && equal_IgnoringCase(entries[i].path, bound_path_)) return static_cast<int>(i) + 1;
  return 0;
}

// ---- New and delete

std::u16string DataFiles::new_file_name(std::u16string_view answer) {
  // The cut at the first "." comes before the separators are looked at: "a/b\c.mdb" becomes
  // "a/b\c" and then "c", while "old.v/new" gives "old" and "x/" gives "".
  std::u16string_view name = answer.substr(0, answer.find(u'.'));
  for (auto sep = std::find_if(name.begin(), name.end(), is_separator); sep != name.end();
       sep = std::find_if(name.begin(), name.end(), is_separator))
    name = name.substr(sep - name.begin() + 1);
  return std::u16string(name);
}

std::optional<std::u16string> DataFiles::new_DataFile() {
  std::optional<std::u16string> answer = ui_.input(std::u16string(kNewDataPrompt), u"", u"");
  // Cancel and an empty answer end silently; an answer such as ".mdb", from which no name is left,
  // gets the message below.
  if (!answer || answer->empty()) return std::nullopt;
  const std::u16string name = new_file_name(*answer);
  if (name.empty()) {
    ui_.message(std::u16string(kEmptyDataNameMessage));
    return std::nullopt;
  }
  const std::u16string file_name = name + std::u16string(kExtension);
  const std::u16string path = with_trailing_slash(data_folder()) + file_name;
  // The folder listing also catches a name that differs only in letter case, which a
  // case-sensitive file system would accept as a second file.
  if (file_exists(path) || folder_has_name(data_folder(), file_name)) {
    ui_.message(already_exists_message(name));
    return std::nullopt;
  }
  // Names the file system cannot hold: a NUL, or longer than a file name may be.
  if (name.find(u'\0') != std::u16string::npos || utf8::from_utf16(file_name).size() > 255) {
    ui_.message(cannot_create_message(name));
    return std::nullopt;
  }
  std::u16string made = New_File(path);
  if (made.empty()) return std::nullopt;
  return made;
}

bool DataFiles::delete_DataFile(const TreeEntry& node) {
  if (node.is_root) return false;
  if (ui_.question(std::u16string(kDeleteQuestion), Answer::Yes) != Answer::Yes) return false;
  // The open data file is in use: never deleted, even where the system would allow it.
  if (is_open() && same_file(node.path, bound_path_)) {
    ui_.message(cannot_delete_message(node.text));
    return false;
  }
  std::error_code ec;
  // fs::remove returns false without an error when the file is already gone, so that case is
  // reported as well.
  if (!fs::remove(to_fs_path(node.path), ec) || ec) {
    ui_.message(cannot_delete_message(node.text));
    return false;
  }
  remove_side_files(to_fs_path(node.path));
  sync_folder(to_fs_path(node.path).parent_path());
  return true;
}

// ---- Compaction and repair

namespace {

// The engine's output goes into a folder of its own beside the data file (same file system, so
// the final rename stays atomic), made fresh for each run: no name a person may have given a file
// ("KelNEW.mdb" is an ordinary data file name) is ever written or deleted. A folder left by an
// interrupted run (whose data file kept its name throughout) carries the prefix and is deleted by
// the next run, which holds the folder's lock, so no run still uses it.
constexpr std::string_view kWorkFolderPrefix = ".kelkel-compact-";

void remove_LeftoverWorkFolders(const fs::path& folder) {
  std::error_code ec;
  // Paths are collected first and deleted after the walk, so the folder does not change under the
  // iterator.
  std::vector<fs::path> leftovers;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind(kWorkFolderPrefix, 0) == 0 && it->is_directory(ec))
      leftovers.push_back(it->path());
  for (const fs::path& p : leftovers) fs::remove_all(p, ec);
}

// The records a backup holds: none for a file that is not a database at all, nullopt when it is
// one that cannot be counted (damaged).
std::optional<std::int64_t> backup_records(const fs::path& backup) {
  std::ifstream in(backup, std::ios::binary);
  char header[16] = {};
  if (!in.read(header, sizeof header) || std::string_view(header, 15) != "SQLite format 3") return 0;
  return count_rows(backup, "ログ");
}

// What the panel says during each step of the engine's work.
std::u16string compaction_step_label(std::u16string_view step) {
  if (step == u"検査") return u"データを検査しています";
  if (step == u"圧縮") return u"データを圧縮しています";
  if (step == u"修復") return u"データを修復しています";
  return std::u16string(step);
}

}  // namespace

bool DataFiles::build_Index(const fs::path& file) {
  NullProgressView no_view;
  ProgressBar no_panel(no_view);
  return search::build_IndexOfFile(progress_bar != nullptr ? *progress_bar : no_panel, file);
}

bool DataFiles::may_Replace_Backup(const fs::path& data, const fs::path& backup, std::int64_t new_records) {
  std::error_code ec;
  if (!fs::exists(backup, ec)) return true;
  // A run stopped between the steps of the swap leaves the backup's name on the data file itself.
  if (fs::equivalent(backup, data, ec)) return true;
  const std::optional<std::int64_t> kept = backup_records(backup);
  if (kept && *kept <= new_records) return true;
  const std::u16string question = replace_backup_question(from_fs_path(backup), kept, new_records);
  return ui_.question(question, Answer::No, MessageIcon::Exclamation) == Answer::Yes;
}

CompactionResult DataFiles::compact_DataFile(int mode, const ProgressHook& progress) {
  CompactionResult result;
  RecentFiles& recent = settings_.recentFiles;
  if (recent.currentRecent < 0) return result;
  // A file that may not be written is refused before anything happens, as the import meets it.
  if (is_read_only_file(to_fs_path(recent[recent.currentRecent]))) {
    result.ran = true;
    result.error = describe_error(err::kReadOnly);
    ui_.message(compaction_failed_message(result.error));
    return result;
  }
  const std::u16string scratch = scratch_path();
  if (!file_exists(scratch) && New_File(scratch).empty()) return result;
  result.ran = true;

  close_DataFile();
  open_DataFile(scratch);

  // The panel shows each step of the run under its label.
  NullProgressView no_view;
  ProgressBar no_panel(no_view);
  ProgressBar& frm = progress_bar != nullptr ? *progress_bar : no_panel;
  bool panel_shown = false;
  std::u16string step_shown;
  stopFlag.store(0);
  const ProgressHook steps = [&](std::u16string_view step, int percent) {
    if (!panel_shown) {
      frm.dsp_ProgressBar(ProgressBar::kStart, 100);
      panel_shown = true;
    }
    if (step != step_shown) {
      step_shown = step;
      frm.set_Label(compaction_step_label(step));
    }
    frm.dsp_ProgressBar(percent, 0);
    if (progress) progress(step, percent);
  };

  const std::u16string data = recent[recent.currentRecent];
  const std::u16string base = without_extension(data);
  const fs::path data_path = to_fs_path(data);
  const fs::path backup_path = to_fs_path(base + u".BAK");
  const fs::path folder = data_path.parent_path();
  fs::path work_folder;
  try {
    FolderLock folder_lock(folder);
    if (!folder_lock.held()) {
      result.error = kCompactionRunningText;
    } else {
      remove_LeftoverWorkFolders(folder);
      // Held from the first read until the rebuilt file has the data file's name.
      ExclusiveHold hold(data_path);
      std::string pattern = (folder / (std::string(kWorkFolderPrefix) + "XXXXXX")).string();
      if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), folder.string());
      work_folder = pattern;
      const fs::path new_path = work_folder / "rebuilt.mdb";
      if (mode == 1) {
        const RepairOutcome repair = repair_database(hold, to_fs_path(template_path()), new_path, steps);
        result.was_damaged = repair.damaged;
        result.rows_salvaged = repair.rows_salvaged;
        result.tables_unreadable = repair.tables_unreadable;
        result.records_saved = repair.records_saved;
        result.records_unreadable = repair.records_unreadable;
      } else {
        compact_database(hold, new_path, steps);
        result.records_saved = count_rows(new_path, "ログ").value_or(0);
      }
      // The file swapped in has the word index, so that no search has to build it first. The
      // engine's step cannot be stopped; STOP pressed during it leaves the index to the next search.
      if (stopFlag.load() != 0) {
        stopFlag.store(0);
        result.index_stopped = true;
      } else {
        result.index_stopped = !search::build_IndexOfFile(frm, new_path);
      }
      if (!may_Replace_Backup(data_path, backup_path, result.records_saved)) {
        result.backup_kept = true;
        result.error = kBackupKeptText;
      } else {
        hold.make_self_contained();
        swap_in_rebuilt(data_path, new_path, backup_path, work_folder, on_swap_step);
        result.succeeded = true;
      }
    }
  } catch (const DbError& e) {
    if (e.number() == err::kCorrupt)
      result.error = kDamagedFileText;
    else if (is_in_use(e))
      result.error = in_use_message(data);
    else
      result.error = e.description();
  } catch (const std::system_error& e) {
    result.error = file_operation_failed_text(utf8::to_utf16(e.what()));
  }
  if (!work_folder.empty()) {
    std::error_code ec;
    fs::remove_all(work_folder, ec);
  }
  if (panel_shown) frm.dsp_ProgressBar(ProgressBar::kEnd, 0);
  if (!result.succeeded)
    ui_.message(compaction_failed_message(result.error));
  else if (mode == 1)
    ui_.message(repair_report_message(result.was_damaged, result.records_saved, result.records_unreadable),
                MessageIcon::Information);

  close_DataFile();
  open_DataFile(recent[recent.currentRecent]);
  if (on_clear_search) on_clear_search();
  return result;
}

}  // namespace kel::datafiles
