// kelkel-cli attachments FILE ID [--save DIR]: the attachments of a record's kept original.

#include <cstdio>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_terminal_ui.h"
#include "cli/data_file_arg.h"
#include "db/database.h"
#include "jcode/utf8.h"
#include "mime/attachments.h"
#include "originals/attachment_save.h"
#include "originals/kept_original.h"

namespace kel::cli {
namespace {

// The exit statuses promised here come from run_attachments' return value and from main(), which
// turns UsageError into 1 and Failure into 2.
constexpr const char* kHelp =
    "usage: kelkel-cli attachments FILE ID [--save DIR]\n"
    "\n"
    "Lists the attachments of the mail record ID of the data file FILE, read from its kept original\n"
    "(the bytes of the mail as it was imported): one line each, TAB-separated: number, size in\n"
    "bytes, MIME type, name (decoded), as UTF-8 on standard output.\n"
    "  --save DIR  also saves every attachment into the existing folder DIR under its name made\n"
    "              safe for the file system (no \"/\", no control characters, never outside DIR).\n"
    "              An existing file is never replaced: the attachment goes under the first free name\n"
    "              \"name (2).ext\", and a line on standard error says so.\n"
    "Exit status 0 on success (also without attachments), 1 for a usage error, 2 when FILE is no\n"
    "data file, the record has no kept original, or a file could not be saved.\n";

// The question about an existing file is answered No: the core then picks a free name.
class NoReplaceUi : public UserInterface {
 public:
  // Messages go to standard error so that standard output carries nothing but the list.
  void message(const std::u16string& text, MessageIcon) override {
    std::fprintf(stderr, "%s\n", utf8::from_utf16(text).c_str());
  }
  Answer question(const std::u16string&, Answer, MessageIcon) override { return Answer::No; }
  std::optional<std::u16string> input(const std::u16string&, const std::u16string&, const std::u16string&) override {
    return std::nullopt;
  }
};

// Accepts a positive decimal number that fills the whole argument. For "12x" stoll stops after 2
// of 3 characters, so the text is refused.
std::int64_t parse_id(const std::string& text) {
  std::size_t used = 0;
  long long id = 0;
  try {
    id = std::stoll(text, &used);
  } catch (...) {
    // Text without a number and a number out of range both end here with id still 0. For an empty
    // argument used equals the size, and the test for id <= 0 is what refuses it.
    used = 0;
  }
  if (used != text.size() || id <= 0) throw UsageError("ID must be a record's number, not '" + text + "'");
  return id;
}

int run_attachments(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::string save_dir;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--save") {
      if (i + 1 >= args.size()) throw UsageError("--save needs a folder");
      // The next argument is taken as the folder whatever it looks like, even with a leading "-".
      // When the option is repeated, the last folder counts.
      save_dir = args[++i];
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      throw UsageError("unknown option " + args[i]);
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) throw UsageError("expects FILE and ID (see --help)");
  const std::string& file = positional[0];
  // The ID is parsed before the file is touched, so a bad ID gives status 1 even when the file is
  // bad too.
  const std::int64_t id = parse_id(positional[1]);

  TerminalUi terminal(stderr);
  const std::u16string path = check_DataFileArg(file, program_home(), terminal, DataFileUse::Read);
  db::Database db;
  try {
    // Opened read-only, since neither listing nor saving needs to change the data file.
    db = db::Database::open(to_fs_path(path), db::OpenOptions{.read_only = true});
  } catch (const db::DbError& e) {
    throw Failure(file + ": " + utf8::from_utf16(e.description()));
  }
  const originals::OriginalResult original = originals::load_Original(db, id);
  if (original.status != originals::OriginalStatus::Ok) {
    std::u16string why = originals::original_Status_Message(original.status);
    if (!original.error.empty()) why += u" " + original.error;
    throw Failure(file + " #" + std::to_string(id) + ": " + utf8::from_utf16(why));
  }
  // The second argument is true only with --save, the one case where more than size, type and name
  // is needed.
  const std::vector<mime::Attachment> attachments = mime::list_Attachments(original.bytes, !save_dir.empty());
  for (std::size_t i = 0; i < attachments.size(); ++i) {
    const mime::Attachment& a = attachments[i];
    // Numbers start at 1, and the lines about saving use the same numbers.
    std::printf("%zu\t%zu\t%s\t%s\n", i + 1, a.size, a.mime_type.c_str(), utf8::from_utf16(a.name).c_str());
  }
  // Flushed before saving starts, so that a buffered list does not appear after the lines on
  // standard error.
  std::fflush(stdout);
  if (save_dir.empty()) return kExitOk;

  NoReplaceUi ui;
  // A failed attachment does not stop the loop. If the second of three fails, the first and third
  // are still tried and the status is 2.
  bool all_saved = true;
  for (std::size_t i = 0; i < attachments.size(); ++i) {
    // The index passed on counts from 0, unlike the printed number.
    const originals::SavedAttachment saved =
        originals::save_Attachment(ui, attachments[i], i, to_fs_path(utf8::to_utf16(save_dir)));
    switch (saved.outcome) {
      case originals::SaveOutcome::Saved:
      case originals::SaveOutcome::Replaced:
        break;
      case originals::SaveOutcome::SavedFreeName:
        std::fprintf(stderr, "%zu: the name was taken; saved as %s\n", i + 1, saved.path.filename().c_str());
        break;
      case originals::SaveOutcome::Failed:
        std::fprintf(stderr, "%zu: %s\n", i + 1, utf8::from_utf16(saved.error).c_str());
        all_saved = false;
        break;
    }
  }
  return all_saved ? kExitOk : kExitFailure;
}

}  // namespace

// The registrar is a static object whose constructor adds the command to the registry, so main()
// can find it by name without a call from here.
KEL_CLI_COMMAND("attachments", "list or save the attachments of a record's kept original", kHelp, run_attachments)

}  // namespace kel::cli
