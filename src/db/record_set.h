#pragma once
// Record sets over one table of a Database, in the shape the program uses them:
//
// Dynaset: a keyset, the ordered list of the row ids ("ID") that pass its criteria in its sort
// order (the row id ascending last, so equal keys keep a stable order). The list is read once when
// the set is opened or requeried; rows are read by id on demand (with a small cache), so record
// count, absolute position, bookmarks and moves are exact and cheap on a million mails. Rows added
// through the set are appended at its end; rows deleted through it drop out; changes by others
// show when a row is read again, and a row deleted by others reads as err::kRecordDeleted.
//
// Table: navigated directly on the table in the order of its current index ("日時": date, then
// row id; no index: row id); sees rows added through it at once; `seek_equal` positions on the
// first row with a key.
//
// Filter and sort texts (criteria.h) set on a record set apply to the record sets opened from it
// with `open_record_set`, not to itself. `set_filter` and `set_sort` check the text at once and
// keep the previous one when it is refused.
//
// Positions: before the first row (BOF), on a row, after the last row (EOF), or nowhere (after a
// delete, a failed seek or find). Moves never throw for leaving the rows; field access without a
// current row throws err::kNoCurrentRecord.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/criteria.h"
#include "db/schema.h"
#include "db/value.h"

namespace kel::db {

class Connection;
class RecordSetImpl;

enum class RecordSetType { Table = 1, Dynaset = 2 };

enum class EditMode { None, Edit, AddNew };

// Goes back to a row of the record set it came from (or of another set over the same table).
struct Bookmark {
  std::int64_t row_id = 0;
  std::int64_t position_hint = -1;  // where the row was in the keyset; checked before use

  bool valid() const { return row_id != 0; }
  bool operator==(const Bookmark& other) const { return row_id == other.row_id; }
};

class RecordSet {
 public:
  RecordSet();
  RecordSet(RecordSet&&) noexcept;
  RecordSet& operator=(RecordSet&&) noexcept;
  ~RecordSet();
  RecordSet(const RecordSet&) = delete;
  RecordSet& operator=(const RecordSet&) = delete;

  bool is_open() const;
  void close() noexcept;
  RecordSetType type() const;
  const TableSchema& schema() const;

  // ---- Fields of the current row.
  int field_count() const;
  const FieldInfo& field(int index) const;
  int field_index(std::u16string_view name) const;  // ignoring case; -1 when none
  // The value (Null for an empty field); while editing, the pending value. Throws
  // err::kNoCurrentRecord, err::kItemNotFound (name), err::kInvalidArgument (index).
  Value value(int index) const;
  Value value(std::u16string_view name) const;
  // The value as text, Null as "" (Value::to_text).
  std::u16string text(std::u16string_view name) const;
  // Sets a field of the row being edited or added, converted to the field's type: text to a date
  // field goes through parse_date_text; booleans accept true/false, True/False, -1/0/1. Throws
  // err::kUpdateWithoutEdit (not editing), err::kTypeConversion (refused value; the field keeps
  // its pending value), err::kFieldNotUpdatable (the counter).
  void set_value(int index, const Value& value);
  void set_value(std::u16string_view name, const Value& value);
  // Gives the row being added a number of its own for the counter field instead of the engine's
  // next one (rows brought over from another file keep their numbers). Throws
  // err::kUpdateWithoutEdit when no row is being added, err::kItemNotFound without a counter.
  void set_counter(std::int64_t number);

  // ---- Position.
  bool bof() const;
  bool eof() const;
  bool has_current() const;
  bool no_match() const;  // result of the last seek or find
  void move_first();
  void move_last();
  void move_next();
  void move_previous();
  // Moves n rows (negative: backwards) from the current row, or from a bookmark. Leaving the rows
  // gives BOF or EOF with no current row.
  void move(std::int64_t n);
  void move(std::int64_t n, const Bookmark& from);
  // Exact number of rows of the set.
  std::int64_t record_count() const;
  // 0-based position of the current row; -1 when there is none.
  std::int64_t absolute_position() const;
  // Goes to a 0-based position; err::kInvalidArgument outside 0..count-1.
  void set_absolute_position(std::int64_t position);
  // The current row's bookmark (err::kNoCurrentRecord without one); going to a bookmark whose row
  // is not in the set throws err::kRecordDeleted and leaves no current row.
  Bookmark bookmark() const;
  void go_to(const Bookmark& bookmark);
  // The row last added or changed through this set (valid() false before any).
  Bookmark last_modified() const;

  // A number that changes whenever another connection (another program) committed to the file: what
  // a caller remembers of the rows is stale then. Writes through this set's connection leave it.
  std::int64_t outside_commits() const;

  // ---- Changes.
  void add_new();         // starts a new row (defaults pending); the current row is remembered
  void edit();            // starts editing the current row
  void update();          // stores the pending row; after add_new the remembered row is current again
  void cancel_update();   // drops the pending row
  void delete_current();  // deletes the current row; no current row until the next move
  EditMode edit_mode() const;

  // Re-reads the rows (dynaset: the keyset with its own criteria and order) and goes to the first.
  void requery();

  // ---- Texts applied to record sets opened from this one.
  // Throws err::kCriteriaSyntax and keeps the old one. `text_collation`: see compile_criteria.
  void set_filter(std::u16string_view criteria, std::string_view text_collation = {});
  const std::u16string& filter() const;
  void set_sort(std::u16string_view sort);  // throws err::kCriteriaSyntax, keeps the old one
  const std::u16string& sort() const;       // as stored (the text read back)

  // A new dynaset over the same table: this set's own criteria AND its filter, ordered by its sort
  // text (when empty, by this set's own order), positioned on its first row.
  RecordSet open_record_set() const;

  // ---- Dynaset search. Goes to the first (next, ...) row that matches a criteria text, or sets
  // no_match and keeps the current row. Throws err::kCriteriaSyntax.
  void find_first(std::u16string_view criteria);
  void find_next(std::u16string_view criteria);
  void find_last(std::u16string_view criteria);
  void find_previous(std::u16string_view criteria);

  // ---- Table type: current index and seek.
  // Sets the current index by name (an index of the table, ignoring case; "" = row id order) and
  // goes to the first row. Throws err::kItemNotFound, err::kOperationNotSupported on a dynaset.
  void set_index(std::u16string_view index_name);
  const std::u16string& index() const;
  // Goes to the first row (in index order) whose key equals `key`, or sets no_match with no
  // current row. The key is converted to the indexed field's type; a text that is not a date for
  // a date index throws err::kCriteriaSyntax.
  void seek_equal(const Value& key);

 private:
  friend class Database;
  explicit RecordSet(std::unique_ptr<RecordSetImpl> impl);
  std::unique_ptr<RecordSetImpl> impl_;
};

}  // namespace kel::db
