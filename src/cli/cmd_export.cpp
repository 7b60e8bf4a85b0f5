// kelkel-cli export FILE [--format tsv|json]: every mail record of a data file, in ID order.

#include <cstdio>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_io.h"
#include "cli/cli_terminal_ui.h"
#include "cli/data_file_arg.h"
#include "db/database.h"
#include "jcode/utf8.h"

namespace kel::cli {
namespace {

// Streams the mail table of one data file to standard output as TSV or JSON. run_export checks the
// arguments and the file, finds the column of each field, then walks the record set and appends
// each row to one buffer that is written out in blocks. value_text gives the text of a value for
// both formats, and append_tsv or append_json_string escapes it. Standard output carries the
// export alone, which is why the TerminalUi here is given standard error.
constexpr const char* kHelp =
    "usage: kelkel-cli export FILE [--format tsv|json]\n"
    "\n"
    "Writes every record of the table \"ログ\" of the data file FILE in ID order, with all nine\n"
    "fields (ID, 差出人, 日時, 宛先, ＣＣ, 件名, 内容, Flg, formatno), as UTF-8 on standard output.\n"
    "Dates are written as 'YYYY-MM-DD HH:MM:SS', Flg as true or false.\n"
    "  tsv (default): a header line with the field names, then one line per record, fields\n"
    "       separated by TAB; Null is empty; inside a value \\ is written \\\\, TAB \\t, CR \\r,\n"
    "       LF \\n and NUL \\u0000, so every record stays on one line of text.\n"
    "  json: one array of objects keyed by field name, one record per line; Null is null.\n"
    "FILE is checked as the desktop program checks a data file it opens (\".mdb\", the data-file\n"
    "test, not the template Kel.org); its messages go to standard error.\n"
    "Exit status 0 on success, 1 for a usage error, 2 when FILE cannot be read as a data file or\n"
    "standard output cannot be written whole (a full disk, a closed pipe).\n";

enum class Format { Tsv, Json };

// Text of one value: dates in the stored form, booleans true/false, the rest as read.
std::string value_text(const db::Value& v) {
  // Null has no case here because both callers deal with it first: the TSV loop skips it and
  // append_json_value writes null.
  switch (v.kind()) {
    case db::Value::Kind::Date:
      return db::storage_text(v.date());
    case db::Value::Kind::Boolean:
      return v.boolean() ? "true" : "false";
    default:
      return utf8::from_utf16(v.to_text());
  }
}

// The backslash is doubled so that the escapes can be undone: a value holding a backslash and the
// letter t comes out as \\t, a real TAB as \t.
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
  // The bytes are taken as unsigned: in a signed char the UTF-8 byte 0xE3 would be -29, below
  // 0x20, and would be escaped as a control character.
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

// Booleans and numbers go out bare; other kinds except Null, dates included, become quoted
// strings.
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
  Format format = Format::Tsv;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    std::string value;
    if (a == "--format") {
      if (i + 1 >= args.size()) throw UsageError("--format needs tsv or json");
      value = args[++i];
    } else if (a.rfind("--format=", 0) == 0) {
      // 9 is the length of "--format=", so "--format=json" leaves "json". An empty rest fails
      // below as an unknown format.
      value = a.substr(9);
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      throw UsageError("unknown option " + a);
    } else if (file.empty()) {
      file = a;
      // A file name carries no format, so the check of value below is skipped for it.
      continue;
    } else {
      throw UsageError("expects one FILE (see --help)");
    }
    if (value == "tsv")
      format = Format::Tsv;
    else if (value == "json")
      format = Format::Json;
    else
      throw UsageError("unknown format " + value + " (tsv or json)");
  }
  if (file.empty()) throw UsageError("expects one FILE (see --help)");

  TerminalUi ui(stderr);
  const std::u16string path = check_DataFileArg(file, program_home(), ui, DataFileUse::Read);
  db::Database db;
  db::RecordSet set;
  try {
    db = db::Database::open(to_fs_path(path), db::OpenOptions{.read_only = true});
    set = db.open_record_set(u"ログ", db::RecordSetType::Dynaset);
  } catch (const db::DbError& e) {
    throw Failure(file + ": " + utf8::from_utf16(e.description()));
  }
  static const char16_t* const kFields[] = {u"ID",   u"差出人", u"日時", u"宛先",    u"ＣＣ",
                                            u"件名", u"内容",   u"Flg",  u"formatno"};
  int columns[9];
  for (int i = 0; i < 9; ++i) {
    // The columns are found by name before anything is written, so a missing field fails with
    // empty output and the order of the fields in the file does not matter.
    columns[i] = set.field_index(kFields[i]);
    if (columns[i] < 0) throw Failure(file + ": no field " + utf8::from_utf16(kFields[i]) + " in ログ");
  }

  std::string out;
  // Writes once out has passed 1 MiB (1 << 20 bytes), so the buffer holds at most about that much
  // plus one record. With force it writes whatever is left.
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
          if (!v.is_null()) append_tsv(out, value_text(v));
        }
        out += "\n";
      } else {
        // The comma goes before a record, not after it, since the loop does not know whether
        // another follows.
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
    // The text gathered before the failure is still written. The JSON array is then left open, and
    // exit status 2 tells the caller that the output is incomplete.
    flush(true);
    throw Failure(file + ": " + utf8::from_utf16(e.description()));
  }
  // Without records the whole output is "[]"; otherwise the closing bracket gets its own line.
  if (format == Format::Json) out += first ? "]\n" : "\n]\n";
  flush(true);
  return kExitOk;
}

}  // namespace

KEL_CLI_COMMAND("export", "write every mail record of a data file as TSV or JSON", kHelp, run_export)

}  // namespace kel::cli
