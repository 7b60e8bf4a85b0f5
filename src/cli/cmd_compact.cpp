// kelkel-cli compact FILE [--repair]: compaction (and repair) of a data file as the utility
// commands do it, with the scratch file, the new file and the backup beside it.

#include <cstdio>
#include <filesystem>

#include "app/app_settings.h"
#include "app/program_home.h"
#include "cli/cli_command.h"
#include "cli/cli_terminal_ui.h"
#include "cli/data_file_arg.h"
#include "datafiles/data_files.h"
#include "jcode/utf8.h"

namespace kel::cli {
namespace {

// Rebuilds one data file through DataFiles and reports the outcome as an exit status. The argument
// is checked for writing first, then the folder setting is pointed at the file, and only after
// that is the DataFiles object made and the file opened, compacted and closed. One TerminalUi
// serves both the check and the compaction, while the closing summary goes straight to standard
// error.
constexpr const char* kHelp =
    "usage: kelkel-cli compact FILE [--repair]\n"
    "\n"
    "Compacts the data file FILE (\".mdb\" in any letter case; checked as the desktop program checks a\n"
    "file it opens, and refused when it may not be written): opens the scratch file rec_m78.mdb of\n"
    "the program home in its place (made from Kel.org when missing), deletes the old backup\n"
    "BASE\".BAK\", writes the compacted copy into a fresh work folder \".kelkel-compact-*\" beside FILE,\n"
    "renames FILE to BASE\".BAK\" and the new file to FILE (BASE is FILE without its extension), and\n"
    "opens FILE again. With --repair the file's integrity is checked first: a sound file gets its\n"
    "indexes rebuilt; a damaged one has every readable row of every table, and nothing else,\n"
    "salvaged into an emptied copy of the template, which then replaces it the same way.\n"
    "Messages go to standard output, a summary to standard error. Exit status 0 when FILE was\n"
    "rebuilt, 2 when it was refused, could not be opened or the engine failed (FILE is then\n"
    "unchanged).\n";

int run_compact(const std::vector<std::string>& args) {
  std::string file;
  int mode = 0;
  for (const std::string& a : args) {
    // The option may stand before or after FILE. Any other argument with a leading dash is
    // refused, so a file named -a.mdb has to be given as ./-a.mdb.
    if (a == "--repair")
      mode = 1;
    else if (!a.empty() && a[0] == '-')
      throw UsageError("unknown option " + a);
    else if (file.empty())
      file = a;
    else
      throw UsageError("expects one FILE (see --help)");
  }
  if (file.empty()) throw UsageError("expects one FILE (see --help)");
  TerminalUi ui;
  ProgramHome home = program_home();
  const std::u16string path = check_DataFileArg(file, home, ui, DataFileUse::Write);
  AppSettings settings = default_AppSettings(home);
  // DataHld takes the folder of the checked path in place of the default: for /m/a.mdb the parent
  // is /m, stored as /m/. It has to be set before files is built from the settings.
  settings.DataHld = with_trailing_slash(from_fs_path(to_fs_path(path).parent_path()));
  datafiles::DataFiles files(ui, settings, home);
  if (!files.dbopen(path)) return kExitFailure;
  datafiles::CompactionResult result = files.compact_DataFile(mode);
  // Closing comes before the look at the result, so a failed compaction closes the file as well.
  files.close_DataFile();
  if (!result.succeeded) return kExitFailure;
  // Reached on success only, so the salvage counts belong to a file that was rebuilt.
  if (result.was_damaged)
    std::fprintf(stderr, "kelkel-cli compact: damaged file repaired: %lld rows salvaged, %lld tables unreadable\n",
                 static_cast<long long>(result.rows_salvaged), static_cast<long long>(result.tables_unreadable));
  std::fprintf(stderr, "kelkel-cli compact: %s rebuilt\n", utf8::from_utf16(path).c_str());
  return kExitOk;
}

}  // namespace

KEL_CLI_COMMAND("compact", "compact (or --repair and compact) a data file", kHelp, run_compact)

}  // namespace kel::cli
