#pragma once
// Failures met while one mail file is imported, their numbers, and the report the person answers.
//
// Numbers shown in the report ("エラー　：　n"):
//   1..5   the import's own failures (ImportFailureNumber below);
//   3077   the database engine refused the date text as criterion (db::err::kCriteriaSyntax);
//   other  the database engine's number of any other refused operation (db/db_error.h), for
//          example 3421 for a value the field's type cannot hold or 3035 for a full disk.

#include <cstdint>
#include <string>
#include <string_view>

namespace kel {

enum class ImportFailureNumber : int {
  kCutLength = 1,     // a cut whose end lies before its start
  kNulDelimiter = 2,  // "NoTnUlL" without a NUL at or before the start
  kFileOpen = 3,      // a mail file that cannot be opened
  kFileRead = 4,      // a mail file that cannot be read
  kFileDelete = 5,    // a stored mail's file that cannot be deleted
};

inline constexpr int kDateCriterionFailure = 3077;

// The description shown with one of the import's own numbers.
std::u16string_view failure_Description(ImportFailureNumber number);

struct ImportFailure {
  int number = 0;
  std::u16string description;
  bool date_criterion = false;  // the engine refused the date text as criterion
  std::u16string field_name;    // target field of the row being processed ("" for row 10)
  std::u16string value;         // that row's current value, or the date text
};

ImportFailure make_Failure(ImportFailureNumber number, std::u16string field_name = {}, std::u16string value = {});

// The text of the Yes/No question for a failure: eleven lines, each but the last ended by CR; the
// file's sequence number in the run is 0-based and shown plus 1.
std::u16string failure_Report(const ImportFailure& failure, std::int64_t sequence);

}  // namespace kel
