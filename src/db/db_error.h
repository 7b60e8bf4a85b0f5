#pragma once
// Errors of the data-file layer. Every failing engine operation throws a DbError that carries a
// number (the engine's error numbers that callers test, see `err`) and a readable description
// (Japanese, shown to people after the caller's own message). Nothing is printed by this layer.

#include <stdexcept>
#include <string>

namespace kel::db {

namespace err {
inline constexpr int kInvalidArgument = 3001;        // a position or argument outside its range
inline constexpr int kReservedError = 3000;          // any other failure of the SQLite engine
inline constexpr int kUpdateWithoutEdit = 3020;      // update or cancel without add new / edit
inline constexpr int kNoCurrentRecord = 3021;        // field access or edit without a current row
inline constexpr int kFileNotFound = 3024;           // the database file does not exist
inline constexpr int kCannotOpen = 3051;             // locked, no permission, not a file
inline constexpr int kCriteriaSyntax = 3077;         // a criteria or sort text was refused
inline constexpr int kTableNotFound = 3078;          // no table of that name
inline constexpr int kFieldNotUpdatable = 3164;      // writing the counter "ID"
inline constexpr int kRecordDeleted = 3167;          // the row was deleted since the set was read
inline constexpr int kFileExists = 3204;             // compaction target already exists
inline constexpr int kOperationNotSupported = 3251;  // e.g. seek on a dynaset
inline constexpr int kItemNotFound = 3265;           // no field of that name
inline constexpr int kNotADatabase = 3343;           // the file is not a database of this engine
inline constexpr int kObjectClosed = 3420;           // the database or record set was closed
inline constexpr int kTypeConversion = 3421;         // a value the field's type cannot hold
inline constexpr int kCorrupt = 3049;                // the database file is damaged
inline constexpr int kDiskFull = 3035;               // disk full / out of memory / I/O error
inline constexpr int kNullNotAllowed = 3314;         // a required field (NOT NULL) left empty
inline constexpr int kReadOnly = 3027;               // writing to a database opened read-only
}  // namespace err

class DbError : public std::runtime_error {
 public:
  DbError(int number, std::u16string description);

  int number() const noexcept { return number_; }
  // The readable description, as the engine's description of the error in messages.
  const std::u16string& description() const noexcept { return description_; }

 private:
  int number_;
  std::u16string description_;
};

// A refusal because another connection holds the file (its lock did not come free in time). The
// number stays err::kCannotOpen, which the callers that wait for a lock test; the type tells the
// messages that another program has the file.
class InUseError : public DbError {
 public:
  using DbError::DbError;
};

inline bool is_in_use(const DbError& error) { return dynamic_cast<const InUseError*>(&error) != nullptr; }

// The standard description of an error number (Japanese); `detail` (e.g. a file or field name, or
// the engine's own text) is appended when not empty.
std::u16string describe_error(int number, std::u16string_view detail = {});

// Throws DbError(number, describe_error(number, detail)).
[[noreturn]] void throw_error(int number, std::u16string_view detail = {});

}  // namespace kel::db
