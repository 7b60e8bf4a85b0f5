// kelkel-cli search [--data FILE] (--and | --or | --eq) [--case] FIELD=TERM...: the search of the
// search window, run on a data file: the hit marks are written as the desktop program writes them
// and the number of hits is printed.

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_terminal_progress.h"
#include "cli/search_session.h"
#include "core/progress.h"
#include "jcode/utf8.h"
#include "search/run_search.h"

namespace kel::cli {
namespace {

constexpr const char* kHelp =
    "usage: kelkel-cli search [--data FILE] (--and | --or | --eq) [--case] FIELD=TERM...\n"
    "\n"
    "Searches the records of a data file as the search window does. FIELD is one of the condition\n"
    "boxes 内容, 件名, 差出人, 日時, 宛先; TERM is the text of that box (UTF-8). A FIELD given twice\n"
    "has its texts joined by a space.\n"
    "\n"
    "  --and / --or   every term must be found in its field / one term is enough; the texts are\n"
    "                 split at half-width and full-width spaces, the hit mark (Flg) of every record\n"
    "                 is rewritten where it changes\n"
    "  --eq           the records whose fields equal the texts without regard to letter case, width\n"
    "                 and kana, with or without --case (日時 must be a date); marks stay\n"
    "  --case         compare letter case, width and kana exactly (AND and OR); the characters one\n"
    "                 Shift JIS code reaches under two code points (〜 and ～) still match\n"
    "  --data FILE    the data file (default: the start data file of the settings)\n"
    "\n"
    "Prints the number of records the search shows. An interrupt (Ctrl+C) stops the marking after\n"
    "the current block of records, as STOP does.\n"
    "\n"
    "Exit status: 0 on success, 1 for a usage error, 2 when the data file cannot be opened, the\n"
    "search was refused, or the marks could not be written (another program holds the file's lock,\n"
    "the disk is full, the file is damaged): the message goes to standard error, no count is printed.\n";

// Only sets the flag, as a signal handler may do little more; the marking ends in ordinary code.
extern "C" void search_interrupted(int) { stopFlag = 1; }

int run_search(const std::vector<std::string>& args) {
  std::optional<std::string> data_arg;
  // Empty until one of the three mode options is seen. That lets a second mode be refused in the
  // loop and a missing one after it, with no default mode chosen silently.
  std::optional<search::Mode> mode;
  bool case_sensitive = false;
  search::BoxTexts boxes;
  // Remembers which boxes were named, apart from their text, so that a box given first with an
  // empty term still counts as given.
  std::array<bool, 5> given{};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Refuses any second mode option, even the same one repeated.
    auto set_mode = [&](search::Mode m) {
      if (mode) throw UsageError("give one of --and, --or and --eq");
      mode = m;
    };
    if (a == "--data") {
      if (i + 1 >= args.size()) throw UsageError("--data needs a file");
      data_arg = args[++i];
    } else if (a == "--and") {
      set_mode(search::Mode::And);
    } else if (a == "--or") {
      set_mode(search::Mode::Or);
    } else if (a == "--eq") {
      set_mode(search::Mode::Equal);
    } else if (a == "--case") {
      case_sensitive = true;
    } else if (const std::size_t eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) != 0) {
      // The split is at the first "=", so the term may contain more of them: "件名=a=b" searches 件名
      // for "a=b". Arguments starting with "--" never reach this branch, so a mistyped option with
      // "=" is reported as unknown.
      const std::u16string field = utf8::to_utf16(a.substr(0, eq));
      const std::u16string term = utf8::to_utf16(a.substr(eq + 1));
      // The index found in kBoxFields is also the index into boxes and given, so all three must
      // keep the same order and length.
      std::size_t j = 0;
      while (j < search::kBoxFields.size() && search::kBoxFields[j] != field) ++j;
      if (j == search::kBoxFields.size())
        throw UsageError("unknown field '" + a.substr(0, eq) + "' (内容, 件名, 差出人, 日時 or 宛先)");
      // "件名=a" followed by "件名=b" gives "a b", which AND and OR then split into two terms.
      if (given[j]) boxes[j] += u' ';
      boxes[j] += term;
      given[j] = true;
    } else {
      throw UsageError("unknown argument '" + a + "' (see kelkel-cli search --help)");
    }
  }
  if (!mode) throw UsageError("give one of --and, --or and --eq (see kelkel-cli search --help)");

  // Opened for writing because AND and OR rewrite hit marks. This comes after all the argument
  // checks, so a usage error opens no file.
  SearchSession session(data_arg, DataFileUse::Write);
  datafiles::DataFiles& files = session.files();
  // On a terminal the panel shows a long step, such as the word index built at the first search.
  TerminalProgress view(::isatty(STDERR_FILENO) == 1);
  ProgressBar bar(view);
  // The handler is in place just for the search itself; during argument checks and the opening of
  // the file Ctrl+C keeps its usual effect.
  struct sigaction action {};
  action.sa_handler = search_interrupted;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  sigaction(SIGINT, &action, &previous);

  std::u16string sort_text;
  // -1 means that no count has been taken yet, which stays distinct from a search with 0 hits.
  std::int64_t shown = -1;
  const search::SearchRequest request{boxes, *mode, case_sensitive, u"[ID] Asc"};
  // The callback stands where the search window would show its hits. It opens a record set on the
  // base set and notes the number of records, so the count is taken while run_Search is still in
  // control.
  const search::SearchOutcome outcome =
      search::run_Search(session.ui(), bar, files.dataDb(), files.baseSet(), request, sort_text, [&] {
        db::RecordSet view_set = files.baseSet().open_record_set();
        shown = view_set.record_count();
        return true;
      });
  // Put back before the outcome is examined, so every return below leaves the signal handling as
  // it was found.
  sigaction(SIGINT, &previous, nullptr);
  // A refused criteria or a data file that could not be read or written: the message went to
  // standard error, and no count is printed.
  if (outcome.refused || outcome.failed) return kExitFailure;
  // When no search ran or the criteria came out empty, nothing narrows the records, so the count
  // is that of the whole base set and replaces whatever the callback noted.
  if (!outcome.ran || outcome.criteria.empty()) shown = files.baseSet().open_record_set().record_count();
  // Still negative when a search with criteria ran but the callback was not called; an exit status
  // of failure is given instead of a false count.
  if (shown < 0) return kExitFailure;
  std::printf("%lld\n", static_cast<long long>(shown));
  return kExitOk;
}

}  // namespace

KEL_CLI_COMMAND("search", "search the records of a data file and mark the hits", kHelp, run_search)

}  // namespace kel::cli
