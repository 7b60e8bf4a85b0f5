// kelkel-cli import [--data FILE] [--transfer DIR | --mbox FILE | --maildir DIR]
// [--on-error continue|stop|ask]: the import of the mail files of the transfer folder (or of the
// messages of an mbox file or a maildir folder) into a data file, as the desktop program runs it.

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/display_config.h"
#include "app/program_home.h"
#include "app/settings_files.h"
#include "cli/cli_command.h"
#include "cli/cli_terminal_progress.h"
#include "cli/data_file_arg.h"
#include "core/progress.h"
#include "core/user_interface.h"
#include "datafiles/data_files.h"
#include "import/import_driver.h"
#include "import/source_import.h"
#include "jcode/utf8.h"
#include "search/index_search.h"
#ifdef KEL_HAVE_SETTINGS_STORE
#include "app/store/settings_store.h"
#endif

namespace kel::cli {
namespace {

// Runs one import of mails into one data file. run_import parses the arguments, builds a mail
// source if one was named, loads the settings, opens the data file and passes everything to
// import_Source or run_ImportCommand; afterwards it brings the search index up to date and closes
// the file. TerminalUi answers failure reports by the --on-error choice. The signal handler shares
// stop_signal and stopFlag with the run, and it is installed only after the data file is open and
// removed only after it is closed.
constexpr const char* kHelp =
    "usage: kelkel-cli import [--data FILE] [--transfer DIR | --mbox FILE | --maildir DIR]\n"
    "                         [--on-error continue|stop|ask] [--keep-originals yes|no]\n"
    "\n"
    "Imports the mail files of the transfer folder into a data file with the import formats of the\n"
    "template Kel.org, as the desktop program's command does: stored mails' files are deleted,\n"
    "duplicates and files with a failure stay.\n"
    "\n"
    "  --data FILE       the data file (default: the start data file of the settings, as the\n"
    "                    desktop program chooses it at start)\n"
    "  --transfer DIR    the transfer folder (default: the setting TensouHld)\n"
    "  --mbox FILE       import the messages of an mbox file instead (the file is only read)\n"
    "  --maildir DIR     import the messages of a maildir folder (its cur/ and new/) instead\n"
    "                    (nothing in it is changed)\n"
    "                    Messages of an mbox or maildir go through the active formats for \"eml\"\n"
    "                    files; messages already stored are duplicates, so a run can be repeated.\n"
    "  --on-error MODE   the answer to a failure report: continue (Yes, the default), stop (No:\n"
    "                    the run ends after this file) or ask (read from the terminal)\n"
    "  --keep-originals yes|no  keep each stored mail's original bytes in the data file (table\n"
    "                    kel_original, packed with zstd); default: the setting keepOriginals (yes)\n"
    "\n"
    "Progress goes to standard error when it is a terminal; failure reports always go to standard\n"
    "error. The last line on standard output is the counts message \"登録 : n　重複 : n　エラー : n\".\n"
    "An interrupt (Ctrl+C), SIGTERM and SIGHUP stop the run after the current file, as STOP does:\n"
    "the stored mails are committed, the counts printed and the data file closed whole.\n"
    "A failure that would come again for every mail (a full disk, an I/O error, a read-only or\n"
    "damaged data file, a lock another program does not release within about a minute) ends the\n"
    "run at once with a message naming the cause before the counts.\n"
    "\n"
    "Exit status: 0 when the run completed (also with duplicates or errors), 1 for a usage error,\n"
    "2 when the data file or the transfer folder is refused or the run was ended by such a failure,\n"
    "128 + the signal's number when a signal stopped it.\n";

enum class OnError { Continue, Stop, Ask };

// Texts for a terminal: UTF-8, line breaks (CR, CR LF) as LF.
std::string for_terminal(std::u16string_view text) {
  std::u16string t;
  t.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      t.push_back(u'\n');
      // The LF of a CR LF pair is skipped so that the pair gives one line break: "a\r\nb\rc"
      // becomes three lines, not four.
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      t.push_back(text[i]);
    }
  }
  return utf8::from_utf16(t);
}

class TerminalUi final : public UserInterface {
 public:
  explicit TerminalUi(OnError on_error) : on_error_(on_error) {}

  // Messages of the run (the counts message last) go to standard output; those of opening the
  // data file are errors and go to standard error.
  bool run_started = false;

  void message(const std::u16string& text, MessageIcon) override {
    std::FILE* to = run_started ? stdout : stderr;
    std::fprintf(to, "%s\n", for_terminal(text).c_str());
    // Flushed at once, so that the text keeps its place among the unbuffered lines on standard
    // error when both streams go to the same file or pipe.
    std::fflush(to);
  }

  // The default answer passed by the caller is ignored; on_error_ alone decides. Question and
  // answer both go to standard error, which leaves a full record there even when nobody was asked.
  Answer question(const std::u16string& text, Answer, MessageIcon) override {
    std::fprintf(stderr, "\n%s\n", for_terminal(text).c_str());
    Answer answer = Answer::Yes;
    switch (on_error_) {
      case OnError::Continue:
        answer = Answer::Yes;
        break;
      case OnError::Stop:
        answer = Answer::No;
        break;
      case OnError::Ask:
        answer = ask();
        break;
    }
    std::fprintf(stderr, "%s\n", answer == Answer::Yes ? "-> はい (continue)" : "-> いいえ (stop)");
    std::fflush(stderr);
    return answer;
  }

  // No option supplies text for such a request, so the caller gets no value.
  std::optional<std::u16string> input(const std::u16string&, const std::u16string&, const std::u16string&) override {
    return std::nullopt;
  }

 private:
  // Reads y/n from the controlling terminal; without one the run stops (No).
  static Answer ask() {
    // Opening /dev/tty instead of reading standard input lets the question work when standard
    // input is redirected.
    std::FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty) {
      std::fprintf(stderr, "kelkel-cli import: no terminal to ask; stopping\n");
      return Answer::No;
    }
    Answer answer = Answer::No;
    // Only the first character counts, so "yes" is taken as y. An empty line or other text asks
    // again, and a failed read or end of input leaves the answer at No. A line of more than 63
    // characters is read in parts, and each part is tested like a new line.
    for (;;) {
      std::fprintf(tty, "[y/n] ");
      std::fflush(tty);
      char line[64];
      if (!std::fgets(line, sizeof line, tty)) break;
      if (line[0] == 'y' || line[0] == 'Y') {
        answer = Answer::Yes;
        break;
      }
      if (line[0] == 'n' || line[0] == 'N') break;
    }
    std::fclose(tty);
    return answer;
  }

  OnError on_error_;
};

// The signal that asked the run to stop (SIGINT, SIGTERM, SIGHUP), 0 when none.
volatile std::sig_atomic_t stop_signal = 0;

// Does no more than two assignments, as little may be done inside a signal handler. stop_signal
// keeps the number for the exit status, and a second signal overwrites the first; stopFlag is what
// asks the run to end.
extern "C" void request_stop(int signal) {
  stop_signal = signal;
  stopFlag = 1;
}

std::u16string absolute_path(const std::string& path) {
  std::error_code ec;
  // The error_code overload does not throw; on an error the path is used as it was given. The path
  // need not exist, so existence is checked separately in run_import.
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return from_fs_path(ec ? std::filesystem::path(path) : p);
}

int run_import(const std::vector<std::string>& args) {
  std::optional<std::string> data_arg, transfer_arg, mbox_arg, maildir_arg;
  OnError on_error = OnError::Continue;
  // Left empty when the option is absent, so that an explicit "no" can be told from "not given";
  // only in the second case does the setting decide.
  std::optional<bool> keep_arg;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances the loop's own index, so the value is not read again as an option: for "--data x" i
    // goes from 0 to 1 here and to 2 in the loop. The name a still refers to the option itself,
    // which the error message needs.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--data") {
      data_arg = value();
    } else if (a == "--transfer") {
      transfer_arg = value();
    } else if (a == "--mbox") {
      mbox_arg = value();
    } else if (a == "--maildir") {
      maildir_arg = value();
    } else if (a == "--keep-originals") {
      const std::string answer = value();
      if (answer != "yes" && answer != "no") throw UsageError("--keep-originals takes yes or no");
      keep_arg = answer == "yes";
    } else if (a == "--on-error") {
      const std::string mode = value();
      if (mode == "continue") {
        on_error = OnError::Continue;
      } else if (mode == "stop") {
        on_error = OnError::Stop;
      } else if (mode == "ask") {
        on_error = OnError::Ask;
      } else {
        throw UsageError("--on-error takes continue, stop or ask");
      }
    } else {
      throw UsageError("unknown argument '" + a + "'");
    }
  }

  if ((transfer_arg ? 1 : 0) + (mbox_arg ? 1 : 0) + (maildir_arg ? 1 : 0) > 1)
    throw UsageError("--transfer, --mbox and --maildir exclude each other");
  // A null source means the import from the transfer folder. The readers are built before the data
  // file is opened, so an exception from one of them ends the command with the data file
  // untouched.
  std::unique_ptr<MailSource> source;
  try {
    if (mbox_arg) source = std::make_unique<MboxReader>(*mbox_arg);
    if (maildir_arg) source = std::make_unique<MaildirReader>(*maildir_arg);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelkel-cli import: %s\n", e.what());
    return kExitFailure;
  }

  const ProgramHome home = program_home();
  // The defaults come first because the load call below works on this same object.
  AppSettings settings = default_AppSettings(home);
  DisplayConfig display;
#ifdef KEL_HAVE_SETTINGS_STORE
  load_Settings(home, settings, display, std::nullopt);
#else
  load_SettingsFiles(home, settings, display, std::nullopt);
#endif

  // A folder named on the command line must be one; the desktop program's own folder is made
  // when missing, as the import command does.
  if (transfer_arg) {
    std::error_code ec;
    const std::filesystem::path folder = to_fs_path(absolute_path(*transfer_arg));
    // With an error code these checks do not throw; a folder whose state cannot be determined
    // gives false and is reported as not existing.
    if (!std::filesystem::exists(folder, ec))
      throw Failure("the transfer folder " + folder.string() + " does not exist");
    if (!std::filesystem::is_directory(folder, ec))
      throw Failure("the transfer folder " + folder.string() + " is not a folder");
  }

  TerminalUi ui(on_error);
  datafiles::DataFiles files(ui, settings, home);
  // run_started is still false here, so messages about opening the file go to standard error. The
  // stop signals are not yet caught either and keep the effect they had before.
  open_CommandDataFile(files, data_arg, ui, DataFileUse::Write);
  // A folder from the command line is made absolute and given its trailing slash here; the one
  // from the settings is passed on as it stands.
  const std::u16string transfer = transfer_arg ? with_trailing_slash(absolute_path(*transfer_arg)) : settings.TensouHld;

  // An interrupt, a termination request and a hang-up stop the run as STOP does: the batch is
  // finished, the counts printed, the data file closed whole.
  struct sigaction action {};
  // The flags stay 0, without SA_RESTART, so a blocking read is interrupted: Ctrl+C at the [y/n]
  // prompt makes fgets fail, and ask() then answers No.
  action.sa_handler = request_stop;
  sigemptyset(&action.sa_mask);
  constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous[3]{};
  for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &action, &previous[i]);

  TerminalProgress view(::isatty(STDERR_FILENO) == 1);
  ProgressBar bar(view);
  // Must be set before the import starts: from here on messages, the counts among them, go to
  // standard output.
  ui.run_started = true;
  std::optional<ImportCounts> counts;
  ImportOptions options;
  options.keep_originals = keep_arg.value_or(settings.keepOriginals != 0);
  if (source) {
    counts = import_Source(bar, ui, files.dataDb(), files.formatSet(), files.nameSet(), *source, options);
  } else {
    counts = run_ImportCommand(bar, ui, &files.dataDb(), &files.formatSet(), &files.nameSet(), transfer, options);
  }
  // The search's word index takes in the new mails (a STOP or a signal here keeps what was built).
  if (counts && counts->stored > 0 && counts->ended_by_error == 0 && stop_signal == 0)
    search::keep_IndexCurrent(bar, files.dataDb());
  // Closed while the handlers are still in place, so a signal arriving now is only noted and does
  // not end the process in the middle of closing.
  files.close_DataFile();
  for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &previous[i], nullptr);
  // A run ended by an error reports that error even when a signal came as well.
  if (counts && counts->ended_by_error != 0) return kExitFailure;
  // Follows the shell convention: SIGINT (2) gives 130 and SIGTERM (15) gives 143. A signal that
  // came during the index update or the closing counts too.
  if (stop_signal != 0) return 128 + stop_signal;
  return kExitOk;
}

}  // namespace

KEL_CLI_COMMAND("import", "import the mail files of the transfer folder into a data file", kHelp, run_import)

}  // namespace kel::cli
