#pragma once
// The data-file lifecycle of the record browser, free of windows: creating a data file from the
// template, opening and validating one (at start, by path, from the tree, from the open-data
// panel, from the recent list), closing it, the data-file tree's entries, deleting a data file,
// new data files by name, the frame caption, and compaction and repair. It talks to the person
// through kel::UserInterface; the desktop program mirrors the state it exposes (the bound path,
// the caption, the tree entries) in its widgets.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/program_home.h"
#include "core/progress.h"
#include "core/user_interface.h"
#include "db/database.h"
#include "db/file_swap.h"
#include "legacy/migration.h"

namespace kel::datafiles {

using db::Database;
using db::RecordSet;

// One node of the data-file tree: the root (the data folder) or a data file in it; or, when the
// open file lies elsewhere, its own folder (a second root) and the open file under it.
struct TreeEntry {
  std::u16string text;  // root: DataHld as stored (a folder: its path ending with "/"); file: the
                        // file name without its last 4 characters
  std::u16string path;  // the file's real path (root: DataHld; a folder: its path)
  bool is_root = false;
  bool outside = false;  // the open file's folder and the open file, outside the data folder
};

// Progress of compaction and repair: a stage text and a percentage (0..100).
using ProgressHook = std::function<void(std::u16string_view stage, int percent)>;

struct CompactionResult {
  bool ran = false;          // false: nothing was open, or the scratch file could not be made
  bool succeeded = false;    // the rebuilt file replaced the data file
  bool was_damaged = false;  // repair found damage and salvaged the readable rows
  std::int64_t rows_salvaged = 0;
  std::int64_t tables_unreadable = 0;   // tables of which no row could be read
  std::int64_t records_saved = 0;       // records ("ログ") in the rebuilt file
  std::int64_t records_unreadable = 0;  // records an index names that could not be read
  bool backup_kept = false;             // the person kept a backup holding more records
  bool index_stopped = false;           // STOP ended the word index's step: the rebuilt file holds
                                        // the part built, the next search builds the rest
  std::u16string error;                 // why it stopped (after "処理を中断します。")
};

class DataFiles {
 public:
  DataFiles(UserInterface& ui, AppSettings& settings, ProgramHome home);
  ~DataFiles();
  DataFiles(const DataFiles&) = delete;
  DataFiles& operator=(const DataFiles&) = delete;

  // ---- What the browser holds while a data file is open.
  bool is_open() const { return dataDb_.is_open() && baseSet_.is_open(); }
  Database& dataDb() { return dataDb_; }
  RecordSet& baseSet() { return baseSet_; }  // dynaset over "ログ"
  RecordSet& nameSet() { return nameSet_; }  // dynaset over "名称" of the data file
  Database& templateDb() { return templateDb_; }
  RecordSet& formatSet() { return formatSet_; }  // dynaset over "format" of the template
  // The bound data file (Data1's database name); "" when none.
  const std::u16string& bound_path() const { return bound_path_; }
  // The frame caption: "KelKel [ name ] ".
  const std::u16string& caption() const { return caption_; }
  const ProgramHome& home() const { return home_; }
  std::u16string template_path() const { return home_.template_path(); }
  // The compaction's scratch file: program folder & "rec_m78.mdb".
  std::u16string scratch_path() const { return home_.folder + u"rec_m78.mdb"; }

  // Called after a data file was bound (the view resets its sort key and direction and shows the
  // new file) and after the browser was unbound.
  std::function<void(const std::u16string& path)> on_bound;
  std::function<void()> on_unbound;
  // A data file of the legacy desktop database that the person agreed to convert, or a data file
  // of the earlier layout opened for writing (datafiles/layout_conversion.h): how the run is
  // shown and stopped (the progress protocol, the label, the STOP request), and the new file made
  // beside it (before it is opened; the tree gains a node).
  legacy::MigrationHooks conversion_hooks;
  std::function<void(const std::u16string& path)> on_converted;
  // The progress panel of the runs that show it themselves: compaction and repair (a label per
  // step), and the search's word index that they and the legacy conversion build in the new file.
  // None: nothing is shown.
  ProgressBar* progress_bar = nullptr;
  // Called at the end of a compaction: clear the search conditions as "検索条件クリアー(&C)" does.
  std::function<void()> on_clear_search;

  // ---- The algorithms.
  // Makes sure a data file exists at `tmp` (a byte copy of the template); returns `tmp`, or ""
  // when it had to be created and the template is missing (message shown) or the copy failed.
  std::u16string New_File(const std::u16string& tmp);
  // Opens the template and its "format" dynaset; false (nothing open) on failure.
  bool open_org();
  void close_org();
  // Opens and validates a data file; returns `failed`: 0 on success, 1 on failure (message shown).
  // A legacy desktop-database file is offered for conversion into a new data file beside it,
  // which is then opened in its place (also in the recent list); refused, stopped or failed, it is
  // not a data file.
  int open_DataFile(const std::u16string& path);
  void close_DataFile();
  // Data files opened from now on are opened read-only (for a command that only reads): the
  // engine never writes to them, not even its journal mode in the header.
  void set_ReadOnly(bool read_only) { read_only_ = read_only; }
  // Opens a data file chosen by the user (tree, panel, new file, recent list); true on success.
  // On success the browser activates itself (the caller's job).
  bool dbopen(const std::u16string& fname);
  // Chooses and opens the data file at start.
  void open_StartFile();

  // The data-file tree: the root, then the "*.mdb" files (any letter case) directly in DataHld,
  // sorted by name ignoring case; then, when the open file is not one of them (opened from
  // elsewhere), its folder as a second root with the open file as its only child.
  std::vector<TreeEntry> TreeView() const;
  // 1-based index of the node of the bound file in `entries` (root = 1), 0 when none.
  int select_TreeNode(const std::vector<TreeEntry>& entries) const;
  // The name shown between "[ " and " ]" in the caption.
  std::u16string seldata() const;

  // "新規データ(&N)": asks for a name and creates the file; returns the new file's path (the
  // caller adds the node and opens it, as the node click does), or nullopt when nothing was made.
  std::optional<std::u16string> new_DataFile();
  // The name an answer of the input box gives (cut before its first ".", then after every "\"
  // and "/"); "" when nothing is left.
  static std::u16string new_file_name(std::u16string_view answer);

  // Popup "削除" on a file node: asks, then deletes; true when the file was deleted (the caller
  // removes the node and selects the node of seldata). The open data file is never deleted.
  bool delete_DataFile(const TreeEntry& node);

  // "データの圧縮(&C)" (mode 0) and "データの修復(&R)" (mode 1). A data file that may not be written
  // is refused with the engine's read-only message. The data file is held exclusively from the
  // first read to the swap (refused while another program has it open); a damaged file is not
  // compacted (repair salvages it, and says how many records it saved and could not read). The
  // rebuilt file is made in a fresh work folder beside the data file; the previous file becomes
  // base & ".BAK" (a backup holding more records is replaced only when the person agrees) and the
  // rebuilt one takes the data file's name in one rename. One run at a time per folder.
  // Before the swap the search's word index is built in the rebuilt file (search/index_build.h),
  // so that the file swapped in has a current one; STOP during that step keeps the rebuilt file
  // with the part of the index built (the next search builds the rest). The panel (progress_bar)
  // shows every step with its label and is hidden at the end.
  CompactionResult compact_DataFile(int mode, const ProgressHook& progress = {});
  // Called after each step of the swap (tests interrupt it there).
  db::SwapHook on_swap_step;

 private:
  void set_caption(const std::u16string& path);
  int open_LegacyFile(const std::u16string& path);
  std::u16string data_folder() const;
  // The search's word index built in a new data file (progress_bar shows it); false when STOP
  // ended it. Throws db::DbError.
  bool build_Index(const std::filesystem::path& file);
  bool may_Replace_Backup(const std::filesystem::path& data, const std::filesystem::path& backup,
                          std::int64_t new_records);

  UserInterface& ui_;
  AppSettings& settings_;
  ProgramHome home_;
  Database dataDb_;
  RecordSet baseSet_;
  RecordSet nameSet_;
  Database templateDb_;
  RecordSet formatSet_;
  std::u16string bound_path_;
  std::u16string caption_;
  bool read_only_ = false;
};

// The caption before any file was opened.
inline constexpr std::u16string_view kBrowserCaption = u"KelKel [ ]";

}  // namespace kel::datafiles
