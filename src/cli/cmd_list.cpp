// kelkel-cli list [--data FILE] [--hits] [--sort FIELD] [--desc]: the result list text of the
// records of a data file (all, or the marked ones), as "一覧表示(&V)" builds it.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_io.h"
#include "cli/search_session.h"
#include "core/progress.h"
#include "jcode/utf8.h"
#include "search/result_list.h"

namespace kel::cli {
namespace {

// Writes the records of a data file as one result list text. run_list opens a SearchSession, sets
// sort order and filter on the session's base record set, and has run_ResultList build the whole
// text from that set and the display configuration. lf_text then turns it into UTF-8 with LF line
// ends for standard output.
constexpr const char* kHelp =
    "usage: kelkel-cli list [--data FILE] [--hits] [--sort FIELD] [--desc]\n"
    "\n"
    "Writes the result list of the records of a data file to standard output (UTF-8, LF line\n"
    "ends), laid out by the display configuration of the settings (labels, order, separator line).\n"
    "\n"
    "  --hits         only the records marked by the last AND or OR search (Flg true)\n"
    "  --sort FIELD   the sort key: ID (default), 差出人, 日時, 件名, 宛先 or ＣＣ\n"
    "  --desc         descending order\n"
    "  --data FILE    the data file (default: the start data file of the settings)\n"
    "\n"
    "An empty view writes nothing. Exit status: 0 on success, 1 for a usage error, 2 when the data\n"
    "file cannot be opened or read.\n";

// CR LF (and a lone CR) as LF.
std::string lf_text(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      out.push_back(u'\n');
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return utf8::from_utf16(out);
}

int run_list(const std::vector<std::string>& args) {
  std::optional<std::string> data_arg;
  bool hits = false, descending = false;
  std::u16string sort_field = u"ID";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--data" || a == "--sort") {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      if (a == "--data") {
        data_arg = args[++i];
      } else {
        // The name becomes part of a sort expression below, so only these six fields are let
        // through.
        sort_field = utf8::to_utf16(args[++i]);
        const std::u16string_view keys[] = {u"ID", u"差出人", u"日時", u"件名", u"宛先", u"ＣＣ"};
        if (std::find(std::begin(keys), std::end(keys), sort_field) == std::end(keys))
          throw UsageError("--sort takes ID, 差出人, 日時, 件名, 宛先 or ＣＣ");
      }
    } else if (a == "--hits") {
      hits = true;
    } else if (a == "--desc") {
      descending = true;
    } else {
      throw UsageError("unknown argument '" + a + "' (see kelkel-cli list --help)");
    }
  }
  // Created after the arguments are parsed, so a usage error does not open the data file. It must
  // live to the end of the function, because base refers to a record set it owns.
  SearchSession session(data_arg, DataFileUse::Read);
  db::RecordSet& base = session.files().baseSet();
  try {
    // With --sort 日時 --desc this gives "[日時] Desc"; without options it is "[ID] Asc".
    base.set_sort(u"[" + sort_field + u"] " + (descending ? u"Desc" : u"Asc"));
    if (hits) base.set_filter(u"[Flg] = true");
  } catch (const db::DbError& error) {
    throw Failure(utf8::from_utf16(error.description()));
  }
  // Nobody to ask: a long list is written without the question.
  struct Yes : TerminalUi {
    // Messages go to standard error, so they do not mix with the list.
    Yes() : TerminalUi(stderr) {}
    Answer question(const std::u16string&, Answer, MessageIcon) override { return Answer::Yes; }
  } ui;
  NullProgressView view;
  ProgressBar bar(view);
  const std::optional<std::u16string> text = search::run_ResultList(ui, bar, base, session.display());
  // Any message shown during the run counts as failure, and text that may have been built is then
  // not written.
  if (ui.messages_shown() > 0) return kExitFailure;
  // No text, as for an empty view, writes nothing and still ends with kExitOk.
  if (text) write_output(lf_text(*text));
  return kExitOk;
}

}  // namespace

KEL_CLI_COMMAND("list", "write the result list of the records (all or the hits) as text", kHelp, run_list)

}  // namespace kel::cli
