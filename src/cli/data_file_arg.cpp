/*
 * Decides whether a command may use a data file, and opens it for commands that work through
 * DataFiles. A path given by the user passes checks of name, existence, template, write permission
 * and content before it is opened; a start file is opened first and then checked for template and
 * permission. Refusals show a message through the user interface and throw Failure with a short
 * reason. The conversion hooks are one set shared by the whole process, tied to a single progress
 * bar and to stopFlag.
 */
#include "cli/data_file_arg.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "cli/cli_command.h"
#include "cli/cli_terminal_progress.h"
#include "db/data_file.h"
#include "db/db_error.h"
#include "db/messages.h"
#include "jcode/ignore_case.h"
#include "jcode/utf8.h"

namespace kel::cli {

namespace fs = std::filesystem;

namespace {

// Compares the files themselves and not the spelling of the paths, so a link to the template is
// recognised too. An error, such as a missing template, counts as not being the template.
bool is_template(const fs::path& path, const ProgramHome& home) {
  std::error_code ec;
  return fs::equivalent(path, to_fs_path(home.template_path()), ec);
}

// Never returns, which is why check_DataFileArg can end in a call to it without a return value.
[[noreturn]] void refuse(UserInterface& ui, const std::u16string& message, const std::string& why) {
  ui.message(message, MessageIcon::None);
  throw Failure(why);
}

// The checks that hold for any data file, given or chosen at start.
void check_Use(const fs::path& path, const std::u16string& shown, const ProgramHome& home, UserInterface& ui,
               DataFileUse use) {
  if (is_template(path, home))
    refuse(ui, db::cannot_open_message(shown), utf8::from_utf16(shown) + " is the template Kel.org, not a data file");
  // Repair is held to this as well as Write, since only Read skips the test.
  if (use != DataFileUse::Read && db::is_read_only_file(path))
    refuse(ui, db::cannot_open_message(shown) + u"\r" + db::describe_error(db::err::kReadOnly),
           utf8::from_utf16(shown) + " may not be written");
}

}  // namespace

std::u16string check_DataFileArg(const std::string& arg, const ProgramHome& home, UserInterface& ui, DataFileUse use) {
  std::error_code ec;
  // When no absolute path can be formed, the checks go on with the argument as given.
  fs::path path = fs::absolute(arg, ec);
  if (ec) path = arg;
  const std::u16string shown = from_fs_path(path);
  if (!ends_with_IgnoringCase(shown, u".mdb"))
    refuse(ui, db::wrong_extension_message(shown), arg + ": not a data file name (*.mdb)");
  if (!fs::is_regular_file(path, ec)) refuse(ui, db::cannot_open_message(shown), arg + ": no such data file");
  check_Use(path, shown, home, ui, use);
  // The content test comes last, after the name, existence and permission checks have given their
  // more exact reasons.
  const db::DataFileTest test = db::test_data_file(path, shown);
  if (test.verdict == db::DataFileVerdict::Accepted) return shown;
  if (test.verdict == db::DataFileVerdict::NotADataFile) refuse(ui, test.message, arg + ": not a KelKel data file");
  // Tested ahead of the exception for repair, so a file in use is refused even when it is to be
  // repaired.
  if (test.in_use) refuse(ui, test.message, arg + ": in use by another program");
  if (use == DataFileUse::Repair && test.error_number == db::err::kCorrupt) return shown;  // what repair is for
  refuse(ui, test.message, arg + ": cannot be opened (" + utf8::from_utf16(test.error_description) + ")");
}

legacy::MigrationHooks& terminal_ConversionHooks() {
  // Built at the first call and kept until the program ends. The order matters: the bar refers to
  // the view, and the hooks use the bar.
  static TerminalProgress view(::isatty(STDERR_FILENO) == 1);
  static ProgressBar bar(view);
  static legacy::MigrationHooks hooks{[](std::int32_t sw, std::int32_t leng) {
                                        // Each start of a progress run clears the flag, so a stop
                                        // meant for an earlier step does not end the next one.
                                        if (sw == ProgressBar::kStart) stopFlag.store(0);
                                        bar.dsp_ProgressBar(sw, leng);
                                      },
                                      [] { return stopFlag.load() != 0; },
                                      {},
                                      [](const std::u16string& text) { bar.set_Label(text); }};
  return hooks;
}

void open_CommandDataFile(datafiles::DataFiles& files, const std::optional<std::string>& arg, UserInterface& ui,
                          DataFileUse use) {
  // A command that only reads never writes the file, not even as a user the system lets write.
  files.set_ReadOnly(use == DataFileUse::Read);
  // Hooks that the caller has already set are kept.
  if (!files.conversion_hooks.progress) files.conversion_hooks = terminal_ConversionHooks();
  if (arg) {
    const std::u16string path = check_DataFileArg(*arg, files.home(), ui, use);
    if (files.open_DataFile(path) != 0) throw Failure(*arg + ": the data file cannot be opened");
    return;
  }
  // The start file is chosen inside DataFiles, so its path is known only after opening and
  // check_Use has to follow.
  files.open_StartFile();
  if (!files.is_open()) throw Failure("no data file could be opened");
  const std::u16string path = files.bound_path();
  try {
    check_Use(to_fs_path(path), path, files.home(), ui, use);
  } catch (const Failure&) {
    // Closed before the failure is passed on, so a refused file does not stay open in files.
    files.close_DataFile();
    throw;
  }
}

}  // namespace kel::cli
