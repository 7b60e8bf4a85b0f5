#pragma once
// A data file of the legacy desktop database (Jet 3 / Jet 4 ".mdb"), read through libmdb of
// mdbtools and never written: the file is opened read-only. The library finds the tables, their
// columns and their rows; each row's fields are then taken from the page itself (jet_pages.h),
// because the library's string conversions cut long memo values at the bind size, turn characters
// outside the BMP into "??", give Null and empty text alike and format dates with a loss.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/value.h"

namespace kel::legacy {

// A legacy file that cannot be read; `text` says why, for people.
class LegacyError : public std::runtime_error {
 public:
  explicit LegacyError(std::u16string text);
  const std::u16string& text() const { return text_; }

 private:
  std::u16string text_;
};

// Column type codes of the legacy engine.
enum class ColumnType : int {
  Boolean = 1,
  Byte = 2,
  Integer = 3,
  Long = 4,
  Money = 5,
  Single = 6,
  Double = 7,
  DateTime = 8,
  Binary = 9,
  Text = 10,
  Ole = 11,
  Memo = 12,
  Guid = 15,
  Numeric = 16,
};

struct LegacyColumn {
  std::u16string name;
  ColumnType type = ColumnType::Text;
  int size = 0;  // declared size in bytes
};

// True when the file begins with the legacy engine's signature (it need not be readable).
bool is_legacy_file(const std::filesystem::path& path);

class LegacyFile;

// The rows of one table, read front to back. Values: Boolean as bool, Byte/Integer/Long as
// integers, Single/Double/Money as real numbers, DateTime as a date (a date outside the years
// 100..9999 is counted in `bad_dates` and read as Null), Text/Memo as text, Guid/Numeric as their
// text; Binary and Ole values are not read (Null).
class LegacyTable {
 public:
  LegacyTable(LegacyTable&&) noexcept;
  LegacyTable& operator=(LegacyTable&&) noexcept;
  ~LegacyTable();

  const std::u16string& name() const { return name_; }
  const std::vector<LegacyColumn>& columns() const { return columns_; }
  int find_column(std::u16string_view name) const;  // ignoring case; -1 when none
  // The number of rows the table's definition states.
  std::uint32_t row_count() const { return row_count_; }
  // Reads the next row into `values` (one per column); false after the last row (rows_read() may
  // then differ from row_count()). Throws LegacyError when a row cannot be read.
  bool next_row(std::vector<db::Value>& values);
  std::uint32_t rows_read() const { return rows_read_; }
  std::uint32_t bad_dates() const { return bad_dates_; }

 private:
  friend class LegacyFile;

 public:
  struct State;  // the library's table and the file it belongs to

 private:
  LegacyTable(std::unique_ptr<State> state, std::u16string name, std::vector<LegacyColumn> columns,
              std::uint32_t row_count);
  std::unique_ptr<State> state_;
  std::u16string name_;
  std::vector<LegacyColumn> columns_;
  std::uint32_t row_count_ = 0;
  std::uint32_t rows_read_ = 0;
  std::uint32_t bad_dates_ = 0;
};

class LegacyFile {
 public:
  // Opens read-only; throws LegacyError when the file is missing or not readable as a legacy file.
  static LegacyFile open(const std::filesystem::path& path);

  LegacyFile(LegacyFile&&) noexcept;
  LegacyFile& operator=(LegacyFile&&) noexcept;
  ~LegacyFile();

  int jet_version() const;  // 3, 4, or higher for later formats
  std::uint16_t code_page() const;
  // The user tables, in catalog order.
  std::vector<std::u16string> table_names() const;
  // The table's name as stored, found ignoring case; nullopt when there is none.
  std::optional<std::u16string> find_table(std::u16string_view name) const;
  // Opens a table for reading (one at a time: opening another ends the previous one's reading).
  // Throws LegacyError when it is missing or its definition cannot be read.
  LegacyTable open_table(std::u16string_view name);

 public:
  struct Handle;  // the library's handle

 private:
  explicit LegacyFile(std::shared_ptr<Handle> handle) : handle_(std::move(handle)) {}
  std::shared_ptr<Handle> handle_;
};

}  // namespace kel::legacy
