// kelkel-cli compact FILE [--repair]: compaction (and repair) of a data file as the utility
// commands do it, with the scratch file, the new file and the backup beside it.

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "app/app_settings.h"
#include "app/program_home.h"
#include "app/recent_files.h"
#include "cli/cli_command.h"
#include "cli/cli_terminal_progress.h"
#include "cli/cli_terminal_ui.h"
#include "cli/data_file_arg.h"
#include "datafiles/data_files.h"
#include "db/data_file.h"
#include "db/db_error.h"
#include "db/exclusive_hold.h"
#include "db/messages.h"
#include "jcode/utf8.h"

namespace kel::cli {
namespace {

constexpr const char* kHelp =
    "usage: kelkel-cli compact FILE [--repair] [--force]\n"
    "\n"
    "Compacts the data file FILE (\".mdb\" in any letter case; checked as the desktop program checks a\n"
    "file it opens, and refused when it may not be written): opens the scratch file rec_m78.mdb of\n"
    "the program home in its place (made from Kel.org when missing), holds FILE exclusively (refused\n"
    "while another program has it open), checks its integrity (a damaged file is refused: use\n"
    "--repair), writes the compacted copy into a fresh work folder \".kelkel-compact-*\" beside FILE,\n"
    "makes the old file the backup BASE\".BAK\" (BASE is FILE without its extension) and renames the\n"
    "new file over FILE in one step, and opens FILE again. One run at a time per folder.\n"
    "With --repair a sound file is compacted; a damaged one (also one that cannot be opened) has\n"
    "every row that can be read of every table, and nothing else, salvaged into an emptied copy of\n"
    "the template, which then replaces it the same way; a message says how many records were saved\n"
    "and how many could not be read.\n"
    "Before the swap the search's word index is built in the new file (for files large enough for the\n"
    "search to use it), so that the first search after the compaction need not build it.\n"
    "A backup that holds more records than the new file is not replaced unless --force is given.\n"
    "Messages go to standard output, a summary to standard error. Exit status 0 when FILE was\n"
    "rebuilt, 2 when it was refused, could not be opened or the engine failed (FILE is then\n"
    "unchanged).\n";

// The terminal, but the question whether to replace a backup is answered yes.
class ForcedUi : public TerminalUi {
 public:
  Answer question(const std::u16string& text, Answer default_answer, MessageIcon icon) override {
    TerminalUi::question(text, default_answer, icon);
    return Answer::Yes;
  }
};

// Opening a file for writing (as the compaction does first, like the desktop program's open file)
// rewrites its header; a damaged file that is refused must stay as it was, byte for byte, so it is
// checked under the exclusive hold before that. A file the check cannot hold is left to the
// compaction, which says why.
bool is_damaged(const std::filesystem::path& path) {
  try {
    db::ExclusiveHold hold(path);
    return !hold.is_sound();
  } catch (const db::DbError&) {
    return false;
  }
}

int run_compact(const std::vector<std::string>& args) {
  std::string file;
  int mode = 0;
  bool force = false;
  for (const std::string& a : args) {
    if (a == "--repair")
      mode = 1;
    else if (a == "--force")
      force = true;
    else if (!a.empty() && a[0] == '-')
      throw UsageError("unknown option " + a);
    else if (file.empty())
      file = a;
    else
      throw UsageError("expects one FILE (see --help)");
  }
  if (file.empty()) throw UsageError("expects one FILE (see --help)");
  TerminalUi terminal;
  ForcedUi forced;
  UserInterface& ui = force ? static_cast<UserInterface&>(forced) : terminal;
  ProgramHome home = program_home();
  // The scratch file lives in the program home, which a person who has only used the command line
  // may not have yet (the desktop program makes it at its first start).
  make_ProgramHome(home);
  const std::u16string path = check_DataFileArg(file, home, ui, mode == 1 ? DataFileUse::Repair : DataFileUse::Write);
  AppSettings settings = default_AppSettings(home);
  settings.DataHld = with_trailing_slash(from_fs_path(to_fs_path(path).parent_path()));
  if (mode == 0 && is_damaged(to_fs_path(path))) {
    ui.message(db::compaction_failed_message(db::kDamagedFileText));
    std::fprintf(stderr, "kelkel-cli compact: %s is damaged (use --repair); left as it was\n", file.c_str());
    return kExitFailure;
  }
  datafiles::DataFiles files(ui, settings, home);
  if (mode == 1 && db::test_data_file(to_fs_path(path), path).verdict != db::DataFileVerdict::Accepted) {
    // A damaged file that does not open: repaired without opening it first.
    add_RecentFile(settings.recentFiles, path);
  } else {
    // Checked as the desktop program checks a file it opens, but read-only: the file becomes the
    // backup exactly as it was.
    files.set_ReadOnly(true);
    const bool opened = files.dbopen(path);
    files.set_ReadOnly(false);
    if (!opened) return kExitFailure;
  }
  TerminalProgress view(::isatty(STDERR_FILENO) == 1);
  ProgressBar bar(view);
  files.progress_bar = &bar;
  datafiles::CompactionResult result = files.compact_DataFile(mode);
  files.close_DataFile();
  if (!result.succeeded) return kExitFailure;
  if (result.was_damaged)
    std::fprintf(stderr, "kelkel-cli compact: damaged file repaired: %lld records saved, %lld unreadable\n",
                 static_cast<long long>(result.records_saved), static_cast<long long>(result.records_unreadable));
  if (result.index_stopped)
    std::fprintf(stderr, "kelkel-cli compact: the search index was left part built (the next search completes it)\n");
  std::fprintf(stderr, "kelkel-cli compact: %s rebuilt\n", utf8::from_utf16(path).c_str());
  return kExitOk;
}

}  // namespace

KEL_CLI_COMMAND("compact", "compact (or --repair and compact) a data file", kHelp, run_compact)

}  // namespace kel::cli
