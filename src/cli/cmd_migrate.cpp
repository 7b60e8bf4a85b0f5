// kelkel-cli migrate OLD.mdb [NEW.mdb]: converts a data file of the legacy desktop database
// (Jet 3 / Jet 4) into a new data file made from the template.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "app/program_home.h"
#include "cli/cli_command.h"
#include "cli/cli_terminal_progress.h"
#include "core/progress.h"
#include "jcode/utf8.h"
#include "legacy/migration.h"
#include "search/index_build.h"

namespace kel::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHelp =
    "usage: kelkel-cli migrate OLD.mdb [NEW.mdb]\n"
    "\n"
    "Converts OLD.mdb, a data file of the legacy desktop database (Jet 3 / Jet 4 format) with the\n"
    "table \"ログ\", into the new data file NEW.mdb made from the template Kel.org of the program\n"
    "home. Every row of the tables \"ログ\", \"format\" and \"名称\" is brought over with all its\n"
    "values (row numbers \"ID\" included); a table the old file lacks keeps the template's rows.\n"
    "Without NEW.mdb the new file lies beside OLD.mdb as OLD_new.mdb (or OLD_new2.mdb, ... when\n"
    "that exists). NEW.mdb must not exist and its name must end in \".mdb\". OLD.mdb is only read.\n"
    "Progress goes to standard error on a terminal (Ctrl+C stops; nothing is left behind), then\n"
    "the notes (rows the old file states but cannot give, rows whose \"ID\" repeats an earlier\n"
    "row's: the first is kept) and one line per table with its rows.\n"
    "The search's word index is built in the new file (when it is large enough for the search to use\n"
    "it); Ctrl+C during that last step keeps the new file with the part built.\n"
    "Exit status 0 when NEW.mdb was made and passed the data file test, 2 otherwise (the message\n"
    "says why; no new file is left).\n";

// A message's lines (joined by CR or CR LF) as terminal lines.
std::string terminal_lines(const std::u16string& text) {
  // A CR is dropped when an LF follows and turned into an LF when it stands alone or ends the
  // text, so either way of joining gives one line end. For example "a\r\nb\rc" becomes "a\nb\nc".
  std::u16string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r') {
      lines.push_back(text[i]);
    } else if (i + 1 >= text.size() || text[i + 1] != u'\n') {
      lines.push_back(u'\n');
    }
  }
  return utf8::from_utf16(lines);
}

// Only sets the flag, because little else may be done inside a signal handler. The migration asks
// for the flag through hooks.stop_requested and stops in its own ordinary code.
extern "C" void request_stop_migration(int) { stopFlag = 1; }

int run_migrate(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  for (const std::string& a : args) {
    // The length test lets a lone "-" through as a file name; anything longer that starts with a
    // dash is refused as an option.
    if (a.size() > 1 && a[0] == '-') throw UsageError("unknown option " + a);
    files.push_back(a);
  }
  if (files.empty() || files.size() > 2 || files[0].empty()) throw UsageError("expects OLD.mdb [NEW.mdb] (see --help)");
  std::error_code ec;
  // With the error code overload a failure gives an empty path instead of an exception, and the
  // regular file test below then reports it as a missing file.
  const fs::path legacy = fs::absolute(files[0], ec);
  if (!fs::is_regular_file(legacy, ec)) throw Failure("no such file: " + files[0]);
  // Every refusal here throws before the target path is worked out and before the signal handler
  // is installed, so there is nothing to undo.
  switch (legacy::inspect_legacy_file(legacy)) {
    case legacy::LegacyKind::NotLegacy:
      throw Failure(files[0] + " is not a data file of the legacy desktop database");
    case legacy::LegacyKind::OtherLegacy:
      throw Failure(files[0] + " has no table \"ログ\" with the field \"差出人\"");
    case legacy::LegacyKind::Unreadable:
      throw Failure(files[0] + ": ファイルが壊れているため読むことができません。");
    default:
      break;
  }
  const fs::path target = files.size() == 2 ? fs::absolute(files[1], ec) : legacy::converted_path(legacy);
  const ProgramHome home = program_home();

  // Installed only once the arguments have been accepted. The previous handling is kept in
  // "previous", so that it can be put back after the conversion.
  struct sigaction action {};
  action.sa_handler = request_stop_migration;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  sigaction(SIGINT, &action, &previous);
  // The flag is shared by the whole process; a stop left over from an earlier step would otherwise
  // end this run at once.
  stopFlag = 0;
  TerminalProgress view(::isatty(STDERR_FILENO) == 1);
  ProgressBar bar(view);
  legacy::MigrationHooks hooks;
  hooks.progress = [&bar](std::int32_t sw, std::int32_t leng) { bar.dsp_ProgressBar(sw, leng); };
  hooks.stop_requested = [] { return stopFlag != 0; };
  // The index build draws on the same bar as the conversion, so the terminal shows both as one
  // run. The hooks hold the bar by reference and must not be used after it is gone.
  hooks.prepare_file = [&bar](const fs::path& converted) { search::build_IndexOfFile(bar, converted); };
  const legacy::MigrationResult result =
      legacy::migrate_legacy_file(legacy, target, to_fs_path(home.template_path()), hooks);
  // Put back before the result is looked at, so that Ctrl+C acts as it did before while the
  // messages are printed.
  sigaction(SIGINT, &previous, nullptr);

  // The message comes with CR line ends, which would overwrite one another on a terminal.
  if (!result.succeeded) throw Failure(terminal_lines(legacy::convert_failed_message(result.error)));
  for (const std::u16string& note : result.notes) std::printf("%s\n", utf8::from_utf16(note).c_str());
  std::printf("%s -> %s\n", legacy.string().c_str(), target.string().c_str());
  // Gives one tab-separated line per table, such as the name, a tab and "1200 rows"; the suffix
  // marks rows that came from the template and not from the old file.
  for (const legacy::TableCount& table : result.tables)
    std::printf("%s\t%lld rows%s\n", utf8::from_utf16(table.table).c_str(), static_cast<long long>(table.rows),
                table.from_template ? " (not in the old file: the template's rows)" : "");
  return kExitOk;
}

}  // namespace

KEL_CLI_COMMAND("migrate", "convert a legacy desktop-database data file (Jet 3 / Jet 4) into a new data file", kHelp,
                run_migrate)

}  // namespace kel::cli
