// kelkel-cli export FILE [--format tsv|json|mbox|eml] [--out PATH]: every mail record of a data
// file, in ID order, as a table or as mail.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/cli_command.h"
#include "cli/cli_io.h"
#include "cli/cli_terminal_ui.h"
#include "cli/data_file_arg.h"
#include "db/database.h"
#include "export/mail_export.h"
#include "jcode/utf8.h"

namespace kel::cli {
namespace {

// Turns the records of one data file into text or mail. run_export parses the arguments, checks
// and opens the file read-only, and then either hands the open database to export_mail or walks a
// record set itself for TSV and JSON. In that walk value_text gives the UTF-8 form of a value,
// append_tsv or append_json_value escapes it into one buffer, and the buffer goes to standard
// output in large blocks. Wrong arguments leave as UsageError, and a database error as Failure
// with the name of the file in front.
constexpr const char* kHelp =
    "usage: kelkel-cli export FILE [--format tsv|json|mbox|eml] [--out PATH]\n"
    "\n"
    "Writes every record of the table \"ログ\" of the data file FILE in ID order, with all nine\n"
    "fields (ID, 差出人, 日時, 宛先, ＣＣ, 件名, 内容, Flg, formatno), as UTF-8 on standard output.\n"
    "Dates are written as 'YYYY-MM-DD HH:MM:SS', Flg as true or false.\n"
    "  tsv (default): a header line with the field names, then one line per record, fields\n"
    "       separated by TAB; Null is empty; inside a value \\ is written \\\\, TAB \\t, CR \\r,\n"
    "       LF \\n and NUL \\u0000, so every record stays on one line of text.\n"
    "  json: one array of objects keyed by field name, one record per line; Null is null.\n"
    "  mbox: every record as a mail in one mbox file (mboxrd: \">From \" lines get one more \">\"),\n"
    "       on standard output or into the file --out PATH (which must not exist).\n"
    "  eml: one file \"<ID>.eml\" per record in the folder --out PATH (it must exist); an existing\n"
    "       file is not replaced: the record is skipped and named on standard error.\n"
    "  A record with a kept original is written as that original, byte for byte; any other record\n"
    "  as a mail built from its fields (UTF-8, encoded words, the date in RFC 5322 form, +0900).\n"
    "  A summary line goes to standard error.\n"
    "FILE is checked as the desktop program checks a data file it opens (\".mdb\", the data-file\n"
    "test, not the template Kel.org); its messages go to standard error.\n"
    "Exit status 0 on success, 1 for a usage error, 2 when FILE cannot be read as a data file or\n"
    "standard output cannot be written whole (a full disk, a closed pipe).\n";

enum class Format { Tsv, Json, Mbox, Eml };

// The eml export's question about an existing file: answered No, and the file is named.
class KeepExistingUi : public UserInterface {
 public:
  void message(const std::u16string& text, MessageIcon) override { print(text); }
  Answer question(const std::u16string& text, Answer, MessageIcon) override {
    print(text + u" いいえ（書き出しません）");
    return Answer::No;
  }
  std::optional<std::u16string> input(const std::u16string&, const std::u16string&, const std::u16string&) override {
    return std::nullopt;
  }

 private:
  static void print(const std::u16string& text) { std::fprintf(stderr, "%s\n", utf8::from_utf16(text).c_str()); }
};

// Writes to standard output or a new file.
class OutputFile {
 public:
  // The x in the mode makes fopen fail when the file exists, so an existing mbox is not
  // overwritten. An empty path leaves file_ null, which stands for standard output in write and
  // close.
  explicit OutputFile(const std::string& path) {
    if (path.empty()) return;
    file_ = std::fopen(path.c_str(), "wbx");
    if (!file_) throw Failure(path + ": " + std::strerror(errno));
  }
  // Closes the file when an exception passes by before close() was called; after close() file_ is
  // null, so the stream is not closed twice.
  ~OutputFile() {
    if (file_) std::fclose(file_);
  }
  bool write(std::string_view bytes) {
    std::FILE* to = file_ ? file_ : stdout;
    // The flush after each block brings a full disk or closed pipe to light at the call that wrote
    // the bytes, while the export can still stop. An empty block skips fwrite but still flushes.
    return (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), to) == bytes.size()) && std::fflush(to) == 0;
  }
  bool close() {
    if (!file_) return true;
    // fclose can still report a write error, so its result counts. The stream is gone even when
    // fclose fails, which is why file_ is cleared in both cases.
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
  }

 private:
  std::FILE* file_ = nullptr;
};

// The summary is printed before the status is looked at, so a failed export also tells how many
// mails it got through. ReadFailed and WriteFailed then become a Failure; other statuses end with
// kExitOk.
int export_mail(const std::string& file, db::Database& db, Format format, const std::string& out) {
  mail_export::ExportResult result;
  if (format == Format::Mbox) {
    OutputFile output(out);
    result = mail_export::export_Mbox(db, [&](std::string_view bytes) { return output.write(bytes); });
    // close() stands first in the condition so that it runs whatever the status is. Its failure
    // replaces only an Ok status: an earlier error keeps its own text.
    if (!output.close() && result.status == mail_export::ExportStatus::Ok) {
      result.status = mail_export::ExportStatus::WriteFailed;
      result.error = u"書き出し先に書き込めません。";
    }
  } else {
    if (out.empty()) throw UsageError("--format eml needs --out DIR");
    KeepExistingUi ui;
    result = mail_export::export_Eml(db, to_fs_path(utf8::to_utf16(out)), ui);
  }
  std::fprintf(stderr, "%lld mails (%lld originals, %lld built from the fields", static_cast<long long>(result.records),
               static_cast<long long>(result.originals), static_cast<long long>(result.built));
  if (result.damaged) std::fprintf(stderr, ", %lld damaged originals", static_cast<long long>(result.damaged));
  if (result.skipped) std::fprintf(stderr, ", %lld existing files skipped", static_cast<long long>(result.skipped));
  std::fprintf(stderr, ")\n");
  if (result.status == mail_export::ExportStatus::ReadFailed || result.status == mail_export::ExportStatus::WriteFailed)
    throw Failure(file + ": " + utf8::from_utf16(result.error));
  return kExitOk;
}

// Text of one value: dates in the stored form, booleans true/false, the rest as read.
std::string value_text(const db::Value& v) {
  // Null has no case of its own here because both callers deal with it first: the TSV loop leaves
  // the field empty and append_json_value writes null.
  switch (v.kind()) {
    case db::Value::Kind::Date:
      return db::storage_text(v.date());
    case db::Value::Kind::Boolean:
      return v.boolean() ? "true" : "false";
    default:
      return utf8::from_utf16(v.to_text());
  }
}

// Working byte by byte is enough for UTF-8, since the bytes of a multi-byte character are all 0x80
// or above and cannot match a case. Doubling the backslash keeps the text reversible: a real TAB
// becomes \t, while a backslash followed by t in the value becomes \\t.
void append_tsv(std::string& out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\0':
        out += "\\u0000";  // as the JSON form writes it: a line of text never holds a NUL byte
        break;
      default:
        out.push_back(c);
    }
  }
}

void append_json_string(std::string& out, const std::string& text) {
  out.push_back('"');
  // The loop variable must be unsigned: as a signed char, a UTF-8 byte such as 0xE3 would be -29,
  // pass the test c < 0x20 and be written as an escape.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

// Booleans and numbers are written bare; the kinds that fall to the default, dates among them,
// become quoted strings.
void append_json_value(std::string& out, const db::Value& v) {
  switch (v.kind()) {
    case db::Value::Kind::Null:
      out += "null";
      break;
    case db::Value::Kind::Boolean:
    case db::Value::Kind::Integer:
    case db::Value::Kind::Real:
      out += value_text(v);
      break;
    default:
      append_json_string(out, value_text(v));
  }
}

int run_export(const std::vector<std::string>& args) {
  std::string file;
  std::string out_path;
  Format format = Format::Tsv;
  // Only the two spellings of --format reach the name test at the end of the body; the other
  // branches continue or throw. A repeated option replaces the earlier value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    std::string value;
    if (a == "--out") {
      if (i + 1 >= args.size()) throw UsageError("--out needs a path");
      out_path = args[++i];
      continue;
    }
    if (a == "--format") {
      if (i + 1 >= args.size()) throw UsageError("--format needs tsv or json");
      value = args[++i];
    } else if (a.rfind("--format=", 0) == 0) {
      // The prefix "--format=" has 9 characters, so "--format=json" leaves "json".
      value = a.substr(9);
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      throw UsageError("unknown option " + a);
    } else if (file.empty()) {
      file = a;
      continue;
    } else {
      throw UsageError("expects one FILE (see --help)");
    }
    if (value == "tsv")
      format = Format::Tsv;
    else if (value == "json")
      format = Format::Json;
    else if (value == "mbox")
      format = Format::Mbox;
    else if (value == "eml")
      format = Format::Eml;
    else
      throw UsageError("unknown format " + value + " (tsv, json, mbox or eml)");
  }
  if (file.empty()) throw UsageError("expects one FILE (see --help)");
  // Option pairs are checked after the loop because --out may come before --format, and before the
  // data file is touched.
  if (format == Format::Eml && out_path.empty()) throw UsageError("--format eml needs --out DIR");
  if ((format == Format::Tsv || format == Format::Json) && !out_path.empty())
    throw UsageError("--out goes with --format mbox or eml");

  // Messages go to standard error so that standard output holds the exported data alone.
  TerminalUi ui(stderr);
  const std::u16string path = check_DataFileArg(file, program_home(), ui, DataFileUse::Read);
  db::Database db;
  db::RecordSet set;
  try {
    db = db::Database::open(to_fs_path(path), db::OpenOptions{.read_only = true});
    // The record set is opened for the mail formats too, although export_mail does not get it: a
    // DbError here ends the command before an mbox file is created.
    set = db.open_record_set(u"ログ", db::RecordSetType::Dynaset);
  } catch (const db::DbError& e) {
    throw Failure(file + ": " + utf8::from_utf16(e.description()));
  }
  if (format == Format::Mbox || format == Format::Eml) return export_mail(file, db, format, out_path);
  static const char16_t* const kFields[] = {u"ID",   u"差出人", u"日時", u"宛先",    u"ＣＣ",
                                            u"件名", u"内容",   u"Flg",  u"formatno"};
  int columns[9];
  for (int i = 0; i < 9; ++i) {
    // Columns are looked up by name once, so the output order is that of kFields, whatever order
    // the table has. A missing field ends the command before anything is written.
    columns[i] = set.field_index(kFields[i]);
    if (columns[i] < 0) throw Failure(file + ": no field " + utf8::from_utf16(kFields[i]) + " in ログ");
  }

  std::string out;
  // The size is tested after each whole record, so the buffer holds at most about 1 MiB (1 << 20
  // bytes) plus one record. The forced call writes what is left.
  auto flush = [&](bool force) {
    if (force || out.size() > (1u << 20)) {
      write_output(out);
      out.clear();
    }
  };
  if (format == Format::Tsv) {
    for (int i = 0; i < 9; ++i) (out += i ? "\t" : "") += utf8::from_utf16(kFields[i]);
    out += "\n";
  } else {
    out += "[";
  }
  bool first = true;
  try {
    for (set.move_first(); !set.eof(); set.move_next()) {
      if (format == Format::Tsv) {
        for (int i = 0; i < 9; ++i) {
          if (i) out.push_back('\t');
          db::Value v = set.value(columns[i]);
          // A Null adds nothing between its tabs, so in TSV it looks the same as empty text; JSON
          // keeps the two apart.
          if (!v.is_null()) append_tsv(out, value_text(v));
        }
        out += "\n";
      } else {
        // The separator goes before a record rather than after it, because the loop does not know
        // which record is the last.
        out += first ? "\n{" : ",\n{";
        for (int i = 0; i < 9; ++i) {
          if (i) out.push_back(',');
          append_json_string(out, utf8::from_utf16(kFields[i]));
          out.push_back(':');
          append_json_value(out, set.value(columns[i]));
        }
        out += "}";
      }
      first = false;
      flush(false);
    }
  } catch (const db::DbError& e) {
    // What was built before the error is still written, up to the field that failed; JSON output
    // then has no closing bracket, and the Failure tells the caller that it is incomplete.
    flush(true);
    throw Failure(file + ": " + utf8::from_utf16(e.description()));
  }
  // Without records this completes "[" to "[]"; otherwise the bracket gets a line of its own after
  // the last record.
  if (format == Format::Json) out += first ? "]\n" : "\n]\n";
  flush(true);
  return kExitOk;
}

}  // namespace

KEL_CLI_COMMAND("export", "write every mail record of a data file as TSV, JSON, mbox or .eml files", kHelp, run_export)

}  // namespace kel::cli
