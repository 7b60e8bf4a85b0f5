#pragma once
// The data file test: a database is a data file when it opens, its table "ログ" opens as a
// dynaset, one of that table's fields is named "差出人" (ignoring case), and its tables "format"
// and "名称" open.

#include <string>

#include "db/database.h"

namespace kel::db {

enum class DataFileVerdict {
  Accepted,
  NotADataFile,  // "ログ" opens but has no "差出人"
  CannotOpen,    // any engine error on the way (missing file, not a database, missing table, ...)
};

struct DataFileTest {
  DataFileVerdict verdict = DataFileVerdict::CannotOpen;
  std::u16string message;  // the message people get (empty when accepted)
  int error_number = 0;    // the engine's error for CannotOpen
  std::u16string error_description;
  bool in_use = false;  // CannotOpen because another program holds the file locked
};

// True when "ログ"'s fields include "差出人" (ignoring case); the record transfer repeats this.
bool has_sender_field(const RecordSet& log_set);

// True when the file may not be written: no write permission for this process, or (for a process
// that may write anything, such as root) no write bit at all in its mode. A missing file is not
// read-only.
bool is_read_only_file(const std::filesystem::path& path);

// Runs the whole test on a file (opened and closed again). `shown_path` is the path as the
// messages show it.
DataFileTest test_data_file(const std::filesystem::path& path, std::u16string_view shown_path);

}  // namespace kel::db
