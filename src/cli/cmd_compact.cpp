// kelkel-cli compact FILE [--repair]: compaction (and repair) of a data file as the utility
// commands do it, with the scratch file, the new file and the backup beside it.

#include <cstdio>
#include <filesystem>

#include "app/app_settings.h"
#include "app/program_home.h"
#include "cli/cli_command.h"
#include "cli/cli_terminal_ui.h"
#include "datafiles/data_files.h"
#include "jcode/utf8.h"

namespace kel::cli {
namespace {

constexpr const char* kHelp =
    "usage: kelkel-cli compact FILE [--repair]\n"
    "\n"
    "Compacts the data file FILE (\".mdb\" in any letter case): opens it, opens the scratch file\n"
    "rec_m78.mdb of the program home in its place (made from Kel.org when missing), deletes a\n"
    "leftover BASE\"NEW.mdb\" and the old backup BASE\".BAK\", writes the compacted copy to\n"
    "BASE\"NEW.mdb\", renames FILE to BASE\".BAK\" and the new file to FILE (BASE is FILE without its\n"
    "extension), and opens FILE again. With --repair the file's integrity is checked first: a sound\n"
    "file gets its indexes rebuilt; a damaged one has every readable row of every table salvaged\n"
    "into a fresh copy of the template, which then replaces it the same way.\n"
    "Messages go to standard output, a summary to standard error. Exit status 0 when FILE was\n"
    "rebuilt, 2 when it could not be opened or the engine failed (FILE is then unchanged).\n";

int run_compact(const std::vector<std::string>& args) {
  std::string file;
  int mode = 0;
  for (const std::string& a : args) {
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
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::absolute(file);
  if (!std::filesystem::is_regular_file(path, ec)) throw Failure("no such file: " + file);

  TerminalUi ui;
  ProgramHome home = program_home();
  AppSettings settings = default_AppSettings(home);
  settings.DataHld = with_trailing_slash(utf8::to_utf16(path.parent_path().string()));
  datafiles::DataFiles files(ui, settings, home);
  if (!files.dbopen(utf8::to_utf16(path.string()))) return kExitFailure;
  datafiles::CompactionResult result = files.compact_DataFile(mode);
  files.close_DataFile();
  if (!result.succeeded) return kExitFailure;
  if (result.was_damaged)
    std::fprintf(stderr, "kelkel-cli compact: damaged file repaired: %lld rows salvaged, %lld tables unreadable\n",
                 static_cast<long long>(result.rows_salvaged), static_cast<long long>(result.tables_unreadable));
  std::fprintf(stderr, "kelkel-cli compact: %s rebuilt\n", path.string().c_str());
  return kExitOk;
}

}  // namespace

KEL_CLI_COMMAND("compact", "compact (or --repair and compact) a data file", kHelp, run_compact)

}  // namespace kel::cli
