// kelkel-cli move SOURCE TARGET [--first N]: moves mails of one data file into another as the
// data sheet's "移動" does (duplicate check against the target, the target committed before the
// source loses a mail).

#include <cstdio>

#include "app/program_home.h"
#include "cli/cli_command.h"
#include "cli/cli_terminal_ui.h"
#include "cli/data_file_arg.h"
#include "core/progress.h"
#include "datafiles/layout_conversion.h"
#include "db/database.h"
#include "db/db_error.h"
#include "import/record_transfer.h"
#include "jcode/utf8.h"

namespace kel::cli {
namespace {

// A message's CR-separated lines as terminal lines.
std::u16string lines_of(std::u16string text) {
  // Replaces one character by one in the function's own copy of the text. It expects lone CRs: an
  // LF already following a CR would stay and show as an empty line.
  for (char16_t& c : text)
    if (c == u'\r') c = u'\n';
  return text;
}

constexpr const char* kHelp =
    "usage: kelkel-cli move SOURCE TARGET [--first N]\n"
    "\n"
    "Moves the mails of the data file SOURCE (all of them, or the first N in ID order) into the\n"
    "data file TARGET. Each mail goes through the import's duplicate check against TARGET: a mail\n"
    "TARGET already holds stays in SOURCE (one message per mail); a new one is stored in TARGET,\n"
    "and only after TARGET's batch was committed is it deleted from SOURCE. Interrupted at any\n"
    "moment, every mail is in SOURCE, TARGET or both; running the command again stores nothing\n"
    "twice, and a mail whose identical copy TARGET already holds leaves SOURCE as moved. Prints the\n"
    "counts as the desktop program shows them (登録 : n　重複 : n　エラー : n).\n"
    "Exit status 0 when the move ran to its end; 2 when a file could not be opened, or when a file\n"
    "failure (SOURCE locked by another program, TARGET full, ...) stopped it: the cause goes to\n"
    "standard error and the mails not moved stay in SOURCE.\n";

int run_move(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  // -1 stands for no limit. It cannot come from the command line, since negative numbers are
  // refused below, while 0 is accepted and selects no mail.
  long long first = -1;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--first") {
      if (i + 1 >= args.size()) throw UsageError("--first needs a number");
      // std::stoll throws one exception for text without a number and another for a value out of
      // range; both end as the same usage error.
      try {
        first = std::stoll(args[++i]);
      } catch (...) {
        throw UsageError("--first needs a number");
      }
      if (first < 0) throw UsageError("--first needs a number of 0 or more");
    } else if (!args[i].empty() && args[i][0] == '-') {
      throw UsageError("unknown option " + args[i]);
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) throw UsageError("expects SOURCE and TARGET (see --help)");

  TerminalUi ui;
  const ProgramHome home = program_home();
  // Both paths are checked before either file is opened. SOURCE needs write use as well as TARGET,
  // because moved mails are deleted from it.
  const std::u16string source = check_DataFileArg(files[0], home, ui, DataFileUse::Write);
  const std::u16string target = check_DataFileArg(files[1], home, ui, DataFileUse::Write);
  try {
    db::Database database = db::Database::open(to_fs_path(source));
    // Runs before the record set is opened, so that the rows are read only after the layout step
    // is done.
    datafiles::bring_LayoutOver(database, ui, terminal_ConversionHooks());
    db::RecordSet base = database.open_record_set(u"ログ");
    db::RecordSet view = base.open_record_set();
    // The bookmarks are collected before anything is moved, so the choice of mails does not depend
    // on rows disappearing from the view during the move.
    std::vector<db::Bookmark> rows;
    // The limit is tested before each row is taken. With --first 2 the list sizes 0 and 1 let a
    // row in and size 2 ends the loop; with --first 0 it ends at once, and -1 switches the test
    // off.
    for (view.move_first(); view.has_current() && (first < 0 || static_cast<long long>(rows.size()) < first);
         view.move_next())
      rows.push_back(view.bookmark());
    // Progress goes to a view that shows nothing, so this command prints just its messages and the
    // counts.
    NullProgressView silent;
    ProgressBar progress(silent);
    const auto counts = move_Records(ui, database, view, rows, target, &progress);
    // Closed before the result is judged, so the source is closed whether the move succeeded,
    // stopped early or gave no counts.
    database.close();
    // Without counts there is nothing to print, so the exit status alone tells the caller here.
    if (!counts) return kExitFailure;
    const std::string line = utf8::from_utf16(transfer_counts_message(*counts));
    std::printf("%s\n", line.c_str());
    // Flushed so that the counts are out before any failure message is written to the other
    // stream.
    std::fflush(stdout);
    // A move that stopped part of the way still has valid counts for the mails already handled.
    // They are printed first, and the failure then sets the exit status.
    if (!counts->failure.empty()) throw Failure(utf8::from_utf16(lines_of(counts->failure)));
  } catch (const db::DbError& error) {
    throw Failure(utf8::from_utf16(error.description()));
  }
  return kExitOk;
}

}  // namespace

KEL_CLI_COMMAND("move", "move the mails of one data file into another", kHelp, run_move)

}  // namespace kel::cli
