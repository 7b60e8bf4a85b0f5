// kelkel-cli check FILE: the data file test, with the messages the program shows.

#include <cstdio>

#include "cli/cli_command.h"
#include "cli/cli_terminal_ui.h"
#include "db/data_file.h"
#include "jcode/utf8.h"

namespace kel::cli {
namespace {

// Tests one data file and turns the verdict into an exit status, silent on acceptance. A refusal
// is reported in two parts: the program's message goes through TerminalUi, the engine's error
// number and description straight to standard error.
constexpr const char* kHelp =
    "usage: kelkel-cli check FILE\n"
    "\n"
    "Runs the data file test on FILE: it must open as a database, its table \"ログ\" must open and\n"
    "have the field \"差出人\", and its tables \"format\" and \"名称\" must open. Prints nothing and\n"
    "exits with 0 when FILE is accepted; otherwise prints the program's message (\"... は\n"
    "ＫｅｌＫｅｌファイルではありません。\" or \"... を開くことができません。\") on standard output,\n"
    "the engine's description of the error on standard error, and exits with 2.\n";

int run_check(const std::vector<std::string>& args) {
  // The size is tested first, so args[0] is read only when it exists. An empty name counts as a
  // usage error (1), not as a refused file (2).
  if (args.size() != 1 || args[0].empty()) throw UsageError("expects one FILE (see --help)");
  db::DataFileTest test = db::test_data_file(args[0], utf8::to_utf16(args[0]));
  if (test.verdict == db::DataFileVerdict::Accepted) return kExitOk;
  TerminalUi ui;
  ui.message(test.message, MessageIcon::None);
  // An empty description means there is no engine error to add, and the message above stands
  // alone.
  if (!test.error_description.empty())
    std::fprintf(stderr, "kelkel-cli check: %d %s\n", test.error_number,
                 utf8::from_utf16(test.error_description).c_str());
  return kExitFailure;
}

}  // namespace

KEL_CLI_COMMAND("check", "test whether a file is a KelKel data file", kHelp, run_check)

}  // namespace kel::cli
