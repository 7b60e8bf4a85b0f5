// kelkel-cli layout [--convert] FILE: which layout a data file keeps its mails and marks in, and
// bringing a file of the earlier layout over (as opening it for writing does).

#include <chrono>
#include <cstdio>

#include "app/program_home.h"
#include "cli/cli_command.h"
#include "cli/cli_terminal_ui.h"
#include "cli/data_file_arg.h"
#include "datafiles/layout_conversion.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/mail_layout.h"
#include "jcode/utf8.h"

namespace kel::cli {
namespace {

// Prints which layout a data file has and, on request, converts the file first. run_layout checks
// the path, opens the database read-only or for writing depending on --convert, lets
// bring_LayoutOver do the conversion, and only then asks mail_Layout, so the printed name is the
// state after any conversion.
constexpr const char* kHelp =
    "usage: kelkel-cli layout [--convert] FILE\n"
    "\n"
    "Prints the layout of the data file FILE: \"split\" (the mails in the table kel_mail, the ids of\n"
    "the marked mails in kel_mark, \"ログ\" a view over the two) or \"earlier\" (the mails with\n"
    "their mark Flg in the table \"ログ\", as every file was written before). With --convert a\n"
    "file of the earlier layout is brought over to the split one in one transaction, as opening it\n"
    "for writing does, and the time it took is printed after the layout.\n";

const char* layout_name(db::MailLayout layout) {
  switch (layout) {
    case db::MailLayout::Split:
      return "split";
    case db::MailLayout::Earlier:
      return "earlier";
    case db::MailLayout::Other:
      // Other leaves the switch for the return below it. Without a default label, compiler
      // warnings can point out an enumerator added later.
      break;
  }
  return "other";
}

int run_layout(const std::vector<std::string>& args) {
  bool convert = false;
  std::string file;
  for (const std::string& arg : args) {
    if (arg == "--convert")
      convert = true;
    else if (!arg.empty() && arg[0] == '-')
      throw UsageError("unknown option " + arg);
    else if (file.empty())
      file = arg;
    else
      throw UsageError("expects one FILE (see --help)");
  }
  if (file.empty()) throw UsageError("expects one FILE (see --help)");
  TerminalUi ui;
  const std::u16string path =
      check_DataFileArg(file, program_home(), ui, convert ? DataFileUse::Write : DataFileUse::Read);
  try {
    db::Database database = db::Database::open(to_fs_path(path), db::OpenOptions{.read_only = !convert});
    // A negative value means that no conversion took place. The steady clock does not run
    // backwards, so a real duration is at least 0 and the test before printing holds even for a
    // very short one.
    double seconds = -1;
    if (convert) {
      const auto start = std::chrono::steady_clock::now();
      const db::LayoutConversion outcome = datafiles::bring_LayoutOver(database, ui, terminal_ConversionHooks());
      if (outcome == db::LayoutConversion::Converted)
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const db::MailLayout layout = db::mail_Layout(*database.connection());
    // Closed before the output, so a DbError from closing becomes a Failure with no layout line
    // printed.
    database.close();
    if (seconds >= 0)
      std::printf("%s (converted in %.3f s)\n", layout_name(layout), seconds);
    else
      std::printf("%s\n", layout_name(layout));
    std::fflush(stdout);
    // With --convert any layout but split counts as failure, although its name has been printed;
    // without it every layout ends with kExitOk.
    if (convert && layout != db::MailLayout::Split) return kExitFailure;
  } catch (const db::DbError& e) {
    throw Failure(file + ": " + utf8::from_utf16(e.description()));
  }
  return kExitOk;
}

}  // namespace

KEL_CLI_COMMAND("layout", "show or convert the layout a data file keeps its mails in", kHelp, run_layout)

}  // namespace kel::cli
