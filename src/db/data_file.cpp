/*
 * Decides whether a file is usable by opening it read-only and then opening its tables in turn.
 * The first DbError ends the test and becomes the verdict, message and error details, so callers
 * read the result instead of catching it.
 */
#include "db/data_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "db/messages.h"

namespace kel::db {

bool has_sender_field(const RecordSet& log_set) { return log_set.field_index(u"差出人") >= 0; }

bool is_read_only_file(const std::filesystem::path& path) {
  struct stat st {};
  // Any failure of stat, not just a missing file, gives false.
  if (::stat(path.c_str(), &st) != 0) return false;
  return ::access(path.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

DataFileTest test_data_file(const std::filesystem::path& path, std::u16string_view shown_path) {
  DataFileTest result;
  try {
    Database db = Database::open(path, OpenOptions{.read_only = true});
    RecordSet log_set = db.open_record_set(u"ログ", RecordSetType::Dynaset);
    // Checked before the other tables, so a file without the field gets this verdict even if they
    // are missing too.
    if (!has_sender_field(log_set)) {
      result.verdict = DataFileVerdict::NotADataFile;
      result.message = not_a_data_file_message(shown_path);
      return result;
    }
    db.open_record_set(u"format", RecordSetType::Dynaset);
    db.open_record_set(u"名称", RecordSetType::Dynaset);
    result.verdict = DataFileVerdict::Accepted;
  } catch (const DbError& e) {
    result.verdict = DataFileVerdict::CannotOpen;
    result.in_use = is_in_use(e);
    result.message = result.in_use ? in_use_message(shown_path) : cannot_open_message(shown_path);
    result.error_number = e.number();
    result.error_description = e.description();
  }
  return result;
}

}  // namespace kel::db
