// kelkel-cli new FILE: makes a data file from the template of the program home (New_File).

#include <filesystem>

#include "app/app_settings.h"
#include "app/program_home.h"
#include "cli/cli_command.h"
#include "cli/cli_terminal_ui.h"
#include "datafiles/data_files.h"
#include "db/messages.h"
#include "jcode/ignore_case.h"
#include "jcode/utf8.h"

namespace kel::cli {
namespace {

constexpr const char* kHelp =
    "usage: kelkel-cli new FILE\n"
    "\n"
    "Makes the data file FILE as a byte copy of the template Kel.org of the program home (the\n"
    "folder of the executable, or $KELKEL_HOME). A file that already exists is left as it is.\n"
    "FILE must end in \".mdb\" (any letter case).\n"
    "Exit status 0 when FILE exists afterwards, 2 when the template is missing or FILE cannot be\n"
    "made (the message says which).\n";

int run_new(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].empty()) throw UsageError("expects one FILE (see --help)");
  TerminalUi ui;
  ProgramHome home = program_home();
  AppSettings settings = default_AppSettings(home);
  datafiles::DataFiles files(ui, settings, home);
  const std::u16string path = utf8::to_utf16(std::filesystem::absolute(args[0]).string());
  // A data file is known by its extension; any other name would never open as one.
  if (!ends_with_IgnoringCase(path, u".mdb")) {
    ui.message(db::wrong_extension_message(path), MessageIcon::None);
    return kExitFailure;
  }
  return files.New_File(path).empty() ? kExitFailure : kExitOk;
}

}  // namespace

KEL_CLI_COMMAND("new", "make a data file from the template Kel.org", kHelp, run_new)

}  // namespace kel::cli
