// kelkel-cli rewrap-all --width N [--cut] FILE: re-wraps the body of every record of a data file,
// as the desktop program's all-data command does, in batches of one transaction each.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/program_home.h"
#include "cli/cli_command.h"
#include "cli/cli_io.h"
#include "cli/cli_terminal_ui.h"
#include "cli/data_file_arg.h"
#include "datafiles/layout_conversion.h"
#include "db/db_error.h"
#include "jcode/utf8.h"
#include "rewrap/rewrap_all.h"
#include "text/rewrap.h"

namespace kel::cli {
namespace {

constexpr const char* kHelp =
    "usage: kelkel-cli rewrap-all --width N [--cut] [--batch B] FILE\n"
    "\n"
    "Re-wraps the body (内容) of every record of the data file FILE to N full-width characters per\n"
    "line, as 文字数変更(全ﾃﾞｰﾀ) does, and stores the bodies B records per transaction (default\n"
    "1000): a crash leaves every body either as it was or re-wrapped. Each re-wrapped record is noted\n"
    "in FILE with its body, so that running the command again with the same width after a kill\n"
    "passes over the bodies done and gives what one uninterrupted run gives. Prints the number of\n"
    "records walked and bodies changed.\n"
    "\n"
    "options:\n"
    "  --width N   characters per line, 2 to 32767 (required)\n"
    "  --cut       also delete tabs, half-width and full-width spaces (空白ｶｯﾄ)\n"
    "  --batch B   records per transaction\n";

// Accepts a text only when from_chars uses it up to its last character and the value lies from low
// to high, both included. With the limits 2 and 32767, "80" gives 80, while "80x", " 80", "+80",
// "1" and "32768" are refused; a number too large for long long is refused through ec.
long long parse_number(const std::string& option, const std::string& text, long long low, long long high) {
  long long value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value < low || value > high) {
    throw UsageError(option + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

int run_rewrap_all(const std::vector<std::string>& args) {
  // 0 means that --width was not given. The option itself accepts nothing below 2, so the test
  // after the loop cannot mistake a given width for a missing one.
  long long width = 0;
  long long batch = 1000;
  bool cut = false;
  std::string file;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--cut") {
      cut = true;
    } else if ((arg == "--width" || arg == "--batch") && i + 1 < args.size()) {
      // Reading the value advances i, so the loop does not meet the number again and take it for
      // FILE. When an option is repeated, the last value counts.
      if (arg == "--width")
        width = parse_number(arg, args[++i], 2, 32767);
      else
        batch = parse_number(arg, args[++i], 1, 1000000);
    } else if (!arg.empty() && arg[0] == '-') {
      // Tested before the file name, so a FILE that starts with a dash has to be given with a
      // folder in front, such as "./-a.mdb".
      throw UsageError("unknown option '" + arg + "' (see kelkel-cli rewrap-all --help)");
    } else if (file.empty()) {
      file = arg;
    } else {
      throw UsageError("expects one FILE (see --help)");
    }
  }
  // Checked before the data file is touched, so a usage error never starts a layout conversion.
  if (width == 0) throw UsageError("missing --width N (see kelkel-cli rewrap-all --help)");
  if (file.empty()) throw UsageError("expects one FILE (see --help)");

  // Messages go to standard error, which keeps standard output for the one result line.
  TerminalUi ui(stderr);
  const std::u16string path = check_DataFileArg(file, program_home(), ui, DataFileUse::Write);
  try {
    db::Database database = db::Database::open(to_fs_path(path));
    // The layout step comes before the record set is opened, as the walk below works on the table
    // as that step leaves it.
    datafiles::bring_LayoutOver(database, ui, terminal_ConversionHooks());
    db::RecordSet working = database.open_record_set(u"ログ", db::RecordSetType::Dynaset);
    // The cast to 16 bits cannot change the width, because parse_number has limited it to 32767,
    // the largest value of std::int16_t. Raising that limit would also need a wider parameter
    // here.
    const BulkRewrapCounts counts = rewrap_Bodies(database, working, static_cast<std::int16_t>(width),
                                                  cut ? kRewrapCutBlanks : kRewrapPlain, nullptr, batch);
    std::string line = std::to_string(counts.done) + " records, " + std::to_string(counts.changed) + " bodies changed";
    // The part in brackets appears only when an interrupted run had already done some bodies. A
    // full line reads "1200 records, 35 bodies changed (resumed: 400 re-wrapped by the run
    // before)".
    if (counts.resumed > 0) line += " (resumed: " + std::to_string(counts.resumed) + " re-wrapped by the run before)";
    write_output(line + "\n");
  } catch (const db::DbError& e) {
    // The database's description need not name the file, so the argument is put in front of it as
    // the user typed it.
    throw Failure(file + ": " + utf8::from_utf16(e.description()));
  }
  return kExitOk;
}

}  // namespace

KEL_CLI_COMMAND("rewrap-all", "re-wrap the body of every record of a data file", kHelp, run_rewrap_all);

}  // namespace kel::cli
