/*
 * Reads tables out of old Jet and ACE database files through libmdb, decoding most values here
 * from the raw page bytes. Opening a file checks its signature, page size and catalog; opening a
 * table loads its column definitions and rewinds it; next_row then hands out one row per call
 * until it returns false. A table shares ownership of the library handle with the file object, so
 * it stays usable after that object is gone. Damage found on the way is thrown as a LegacyError
 * with a message for the user.
 */
#include "legacy/legacy_file.h"

#include "legacy/muted_stderr.h"

#include <mdbtools.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "jcode/ignore_case.h"
#include "jcode/utf8.h"
#include "legacy/jet_pages.h"

namespace kel::legacy {

namespace {

std::u16string from_library(const char* text) { return utf8::to_utf16(text != nullptr ? text : ""); }

std::u16string number_text(std::uint64_t n) {
  std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// The argument is the beginning of the sentence, such as the table or row concerned; an empty one
// leaves a message about the file alone.
LegacyError damaged(std::u16string_view what) {
  return LegacyError(std::u16string(what) + u"ファイルが壊れているため読むことができません。");
}

struct MdbCloser {
  void operator()(MdbHandle* mdb) const {
    if (mdb != nullptr) mdb_close(mdb);
  }
};
using MdbPtr = std::unique_ptr<MdbHandle, MdbCloser>;

// The result is null when the library cannot open the file, so callers test it before use.
MdbPtr open_mdb(const std::filesystem::path& path) {
  return MdbPtr(mdb_open(path.c_str(), MDB_NOFLAGS));  // MDB_NOFLAGS: read-only
}

}  // namespace

// The base class is initialised before text_, so the text is converted to UTF-8 before it is moved
// from.
LegacyError::LegacyError(std::u16string text) : std::runtime_error(utf8::from_utf16(text)), text_(std::move(text)) {}

bool is_legacy_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // 19 bytes are the 4 leading bytes plus the 15 of "Standard Jet DB" or "Standard ACE DB". A
  // shorter file fails the read and is no legacy file. The signature holds zero bytes, hence
  // memcmp rather than a string comparison.
  char head[19] = {};
  if (!in.read(head, sizeof head)) return false;
  static constexpr char kJet[] = "\x00\x01\x00\x00Standard Jet DB";
  static constexpr char kAce[] = "\x00\x01\x00\x00Standard ACE DB";
  return std::memcmp(head, kJet, sizeof head) == 0 || std::memcmp(head, kAce, sizeof head) == 0;
}

// ---- The file

struct LegacyFile::Handle {
  MdbPtr mdb;
  PageFormat pages{};
};

LegacyFile::LegacyFile(LegacyFile&&) noexcept = default;
LegacyFile& LegacyFile::operator=(LegacyFile&&) noexcept = default;
LegacyFile::~LegacyFile() = default;

LegacyFile LegacyFile::open(const std::filesystem::path& path) {
  // With the error code a missing or unreachable path does not throw a filesystem error; it ends
  // in the same LegacyError as a file of another kind.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || !is_legacy_file(path))
    throw LegacyError(u"以前の形式のデータファイルではありません。");
  const MutedStderr quiet;
  MdbPtr mdb = open_mdb(path);
  if (!mdb) throw damaged(u"");
  if (mdb->f->jet_version == MDB_VER_JET3) {
    // Table and column names of a Jet 3 file are bytes of its code page, which the library
    // converts with the charset named in its environment when the file is opened: open again
    // with the file's own code page (values are decoded here, names by the library).
    const char* charset = mdb->f->code_page == 1252 ? "CP1252" : "CP932";
    // The variable belongs to the whole process and stays set afterwards, so it is overwritten for
    // each Jet 3 file instead of keeping an earlier file's charset.
    setenv("MDB_JET3_CHARSET", charset, 1);
    mdb = open_mdb(path);
    if (!mdb) throw damaged(u"");
  }
  if (mdb->fmt->pg_size != 2048 && mdb->fmt->pg_size != 4096) throw damaged(u"");
  if (mdb_read_catalog(mdb.get(), MDB_TABLE) == nullptr) throw damaged(u"");
  auto handle = std::make_shared<Handle>();
  // Copied out before the handle is moved away on the next line.
  handle->pages = PageFormat{static_cast<std::size_t>(mdb->fmt->pg_size), mdb->fmt->row_count_offset};
  handle->mdb = std::move(mdb);
  LegacyFile file(std::move(handle));
  // A catalog without a single table of the user's: its pages were not readable.
  if (file.table_names().empty()) throw damaged(u"");
  return file;
}

int LegacyFile::jet_version() const {
  switch (handle_->mdb->f->jet_version) {
    case MDB_VER_JET3:
      return 3;
    case MDB_VER_JET4:
      return 4;
    default:
      return 5;
  }
}

std::uint16_t LegacyFile::code_page() const { return handle_->mdb->f->code_page; }

std::vector<std::u16string> LegacyFile::table_names() const {
  std::vector<std::u16string> names;
  MdbHandle* mdb = handle_->mdb.get();
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (mdb_is_user_table(entry)) names.push_back(from_library(entry->object_name));
  }
  return names;
}

// Returns the spelling stored in the catalog, not the caller's; the first match in catalog order
// wins.
std::optional<std::u16string> LegacyFile::find_table(std::u16string_view name) const {
  for (const std::u16string& table : table_names())
    if (equal_IgnoringCase(table, name)) return table;
  return std::nullopt;
}

// ---- A table

struct LegacyTable::State {
  // Keeps the library handle open for as long as the table lives.
  std::shared_ptr<LegacyFile::Handle> file;
  MdbTableDef* table = nullptr;
  std::vector<MdbField> fields;
  // The destructor body runs before the members are destroyed, so the definition is freed while
  // its file handle is still open.
  ~State() {
    if (table != nullptr) mdb_free_tabledef(table);
  }
};

LegacyTable LegacyFile::open_table(std::u16string_view name) {
  std::optional<std::u16string> stored = find_table(name);
  if (!stored) throw LegacyError(u"表「" + std::u16string(name) + u"」がありません。");
  MdbHandle* mdb = handle_->mdb.get();
  MdbCatalogEntry* entry = nullptr;
  for (unsigned i = 0; i < mdb->num_catalog && entry == nullptr; ++i) {
    auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    // Exact comparison is enough: both names come from the catalog through the same conversion, so
    // they agree even where malformed bytes became U+FFFD.
    if (mdb_is_user_table(e) && from_library(e->object_name) == *stored) entry = e;
  }
  const MutedStderr quiet;
  auto state = std::make_unique<LegacyTable::State>();
  state->file = handle_;
  // An entry that was not found again takes the same path as an unreadable definition. When that
  // throws, the state's destructor releases whatever was loaded.
  state->table = entry != nullptr ? mdb_read_table(entry) : nullptr;
  const std::u16string what = u"表「" + *stored + u"」の定義は、";
  if (state->table == nullptr || mdb_read_columns(state->table) == nullptr) throw damaged(what);
  std::vector<LegacyColumn> columns;
  for (unsigned i = 0; i < state->table->num_cols; ++i) {
    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(state->table->columns, i));
    columns.push_back(LegacyColumn{from_library(col->name), static_cast<ColumnType>(col->col_type), col->col_size});
  }
  // Allocated once and refilled by next_row for each row.
  state->fields.resize(columns.size() + 1);
  mdb_rewind_table(state->table);
  // Read before the state is moved into the table object.
  const std::uint32_t count = state->table->num_rows;
  return LegacyTable(std::move(state), *stored, std::move(columns), count);
}

LegacyTable::LegacyTable(std::unique_ptr<State> state, std::u16string name, std::vector<LegacyColumn> columns,
                         std::uint32_t row_count)
    : state_(std::move(state)), name_(std::move(name)), columns_(std::move(columns)), row_count_(row_count) {}
// Defaulted here, where State is a complete type, as the unique_ptr holding it requires.
LegacyTable::LegacyTable(LegacyTable&&) noexcept = default;
LegacyTable& LegacyTable::operator=(LegacyTable&&) noexcept = default;
LegacyTable::~LegacyTable() = default;

int LegacyTable::find_column(std::u16string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (equal_IgnoringCase(columns_[i].name, name)) return static_cast<int>(i);
  return -1;
}

// Overwrites `values` with one entry per column, in column order. Returns false when the library
// has no further row and throws when the row is damaged, in which case `values` may be partly
// filled and rows_read_ has not advanced.
bool LegacyTable::next_row(std::vector<db::Value>& values) {
  MdbTableDef* table = state_->table;
  MdbHandle* mdb = state_->file->mdb.get();
  const PageFormat& format = state_->file->pages;
  auto row_damaged = [&] { return damaged(u"表「" + name_ + u"」の " + number_text(rows_read_ + 1) + u" 行目は、"); };
  const MutedStderr quiet;
  // Fewer rows than the definition states is no reason to refuse the rows there are (a count left
  // behind by a deletion); the caller compares rows_read() with row_count().
  if (!mdb_fetch_row(table)) return false;
  // The row the library has just passed over, on the page it holds.
  const Bytes page(mdb->pg_buf, format.page_size);
  // cur_row already points one past the fetched row, so after fetching row 0 it is 1. The test for
  // at least 1 keeps the unsigned subtraction from wrapping.
  std::optional<Bytes> row = table->cur_row >= 1 ? row_of_page(page, table->cur_row - 1, format) : std::nullopt;
  if (!row) throw row_damaged();
  // The library wants the row's start as an offset within the page.
  const int row_start = static_cast<int>(row->data() - page.data());
  MdbField* fields = state_->fields.data();
  const int cracked = mdb_crack_row(table, row_start, row->size(), fields);
  // Fields and columns are paired by index below, so a different field count would put values
  // under the wrong columns.
  if (cracked != static_cast<int>(columns_.size())) throw row_damaged();

  const bool jet3 = mdb->f->jet_version == MDB_VER_JET3;
  // Clears the previous row's values; a column skipped below keeps a default Value.
  values.assign(columns_.size(), db::Value());
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const MdbField& field = fields[i];
    const ColumnType type = columns_[i].type;
    if (type == ColumnType::Boolean) {  // kept in the null mask: a set bit is True
      values[i] = db::Value(field.is_null == 0);
      continue;
    }
    // Must follow the Boolean case, where the same flag means False rather than a missing value.
    if (field.is_null) continue;
    // Negative numbers are refused first, because converted to size_t they would become huge. The
    // sum is then formed in size_t, so it cannot overflow an int.
    if (field.start < 0 || field.siz < 0 || static_cast<std::size_t>(field.start) + field.siz > page.size())
      throw row_damaged();
    const Bytes data = page.subspan(field.start, field.siz);
    auto need = [&](std::size_t n) {
      if (data.size() < n) throw row_damaged();
    };
    switch (type) {
      case ColumnType::Byte:
        need(1);
        values[i] = db::Value(static_cast<int>(data[0]));
        break;
      case ColumnType::Integer:
        need(2);
        // The cast through int16_t restores the sign: bytes FF FF read as 65535 and become -1.
        values[i] = db::Value(static_cast<int>(static_cast<std::int16_t>(get_u16(data, 0))));
        break;
      case ColumnType::Long:
        need(4);
        values[i] = db::Value(static_cast<std::int64_t>(static_cast<std::int32_t>(get_u32(data, 0))));
        break;
      case ColumnType::Single: {
        need(4);
        std::uint32_t bits = get_u32(data, 0);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        values[i] = db::Value(static_cast<double>(f));
        break;
      }
      case ColumnType::Double:
      case ColumnType::DateTime:
      case ColumnType::Money: {
        need(8);
        std::uint64_t bits = get_u32(data, 0) | (static_cast<std::uint64_t>(get_u32(data, 4)) << 32);
        if (type == ColumnType::Money) {
          // Money is a signed 64-bit count of ten-thousandths: 12345 becomes 1.2345.
          values[i] = db::Value(static_cast<double>(static_cast<std::int64_t>(bits)) / 10000.0);
          break;
        }
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (type == ColumnType::Double) {
          values[i] = db::Value(d);
        } else if (std::optional<db::DateTime> date = date_of_days(d)) {
          values[i] = db::Value(*date);
        } else {
          // A date out of range does not condemn the row: the value stays empty and is only
          // counted.
          ++bad_dates_;
        }
        break;
      }
      case ColumnType::Text:
        values[i] = db::Value(jet3 ? decode_jet3_text(data, mdb->f->code_page) : decode_jet4_text(data));
        break;
      case ColumnType::Memo: {
        // Pages of a long value go into the library's alternate buffer, because `data` still
        // points into pg_buf, which holds the current row. Each read overwrites the page returned
        // before it, so a returned span is good only until the next call.
        PageSource pages = [mdb, &format](std::uint32_t number) -> std::optional<Bytes> {
          if (number == 0 || mdb_read_alt_pg(mdb, number) != static_cast<ssize_t>(format.page_size))
            return std::nullopt;
          return Bytes(mdb->alt_pg_buf, format.page_size);
        };
        std::optional<std::string> raw = read_long_value(data, format, pages);
        if (!raw) throw row_damaged();
        const Bytes bytes(reinterpret_cast<const std::uint8_t*>(raw->data()), raw->size());
        values[i] = db::Value(jet3 ? decode_jet3_text(bytes, mdb->f->code_page) : decode_jet4_text(bytes));
        break;
      }
      case ColumnType::Guid: {
        need(16);
        char* text = mdb_uuid_to_string(mdb->pg_buf, field.start);
        values[i] = db::Value(from_library(text));
        g_free(text);
        break;
      }
      case ColumnType::Numeric: {
        need(17);
        // Scale and precision belong to the column definition, not to the stored value. The number
        // is kept as decimal text, so it is not rounded to a double.
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        char* text = mdb_numeric_to_string(mdb, field.start, col->col_scale, col->col_prec);
        values[i] = db::Value(from_library(text));
        g_free(text);
        break;
      }
      default:  // Binary, Ole and unknown types are not read
        break;
    }
  }
  // Reached only when the whole row was decoded, so the row number in an error message is this
  // count plus one.
  ++rows_read_;
  return true;
}

}  // namespace kel::legacy
