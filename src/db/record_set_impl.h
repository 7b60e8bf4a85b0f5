#pragma once
// The inside of a RecordSet: what both kinds share (fields, the row cache, pending edits, filter
// and sort texts for derived sets) and the two ways of moving: a keyset (dynaset) or a cursor on
// the current index of the table (table type).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/connection.h"
#include "db/criteria.h"
#include "db/record_set.h"

namespace kel::db {

// Where a record set stands.
enum class Place { BeforeFirst, OnRow, AfterLast, Nowhere };

class RecordSetImpl {
 public:
  RecordSetImpl(std::shared_ptr<Connection> connection, std::shared_ptr<const TableInfo> table);
  virtual ~RecordSetImpl() = default;

  virtual RecordSetType type() const = 0;

  // ---- Moving (each returns with `place` and the current row id updated).
  virtual void move_first() = 0;
  virtual void move_last() = 0;
  virtual void move_next() = 0;
  virtual void move_previous() = 0;
  virtual void move_by(std::int64_t n) = 0;
  virtual void move_from(std::int64_t n, const Bookmark& from) = 0;
  virtual std::int64_t record_count() = 0;
  virtual std::int64_t absolute_position() = 0;
  virtual void set_absolute_position(std::int64_t position) = 0;
  virtual void go_to(const Bookmark& bookmark) = 0;
  virtual Bookmark current_bookmark() const = 0;
  virtual bool empty() = 0;
  virtual void requery() = 0;
  // After this set stored a new row / deleted its current row.
  virtual void row_added(std::int64_t row_id) = 0;
  virtual void current_deleted() = 0;
  virtual void current_key_changed() {}

  // Dynaset only.
  virtual void find(const CompiledCriteria& criteria, bool forward, bool from_end) {
    throw_error(err::kOperationNotSupported);
  }
  // Table type only.
  virtual void set_index(std::u16string_view name) { throw_error(err::kOperationNotSupported); }
  virtual const std::u16string& index() const;
  virtual void seek_equal(const Value& key) { throw_error(err::kOperationNotSupported); }

  // ---- Shared parts.
  Connection& connection() const;  // throws err::kObjectClosed when the database was closed
  bool connection_is_open() const { return connection_->is_open(); }
  const std::shared_ptr<Connection>& connection_shared() const { return connection_; }
  const std::shared_ptr<const TableInfo>& table_shared() const { return table_; }
  const TableInfo& table() const { return *table_; }
  const TableSchema& schema() const { return table_->schema; }
  int require_field(std::u16string_view name) const;
  void check_field(int index) const;

  Value value(int index);
  void set_value(int index, const Value& value);
  void set_counter(std::int64_t number);
  void add_new();
  void edit();
  void update();
  void cancel_update() { end_edit(); }
  void delete_current();
  EditMode edit_mode() const { return mode_; }
  void end_edit();  // drops a pending edit (every move does)

  std::int64_t current_row() const { return current_row_; }
  Place place() const { return place_; }
  bool bof();
  bool eof();
  bool no_match = false;
  Bookmark last_modified;

  std::u16string filter_text, sort_text;
  CompiledCriteria filter;
  CompiledSort sort;
  CompiledCriteria own_criteria;  // dynaset: the rows it holds
  CompiledSort own_order;         // dynaset: their order

 protected:
  void set_place(Place place, std::int64_t row_id = 0) {
    place_ = place;
    current_row_ = place == Place::OnRow ? row_id : 0;
  }
  const std::vector<Value>& row(std::int64_t row_id);

  std::shared_ptr<Connection> connection_;
  std::shared_ptr<const TableInfo> table_;
  Place place_ = Place::BeforeFirst;
  std::int64_t current_row_ = 0;

 private:
  EditMode mode_ = EditMode::None;
  std::vector<Value> pending_;
  std::vector<bool> changed_;
  std::int64_t edit_row_ = 0;

  // A few rows read by id, dropped whenever anything was written through the connection.
  std::unordered_map<std::int64_t, std::vector<Value>> cache_;
  std::uint64_t cache_changes_ = 0;
};

std::unique_ptr<RecordSetImpl> make_dynaset(std::shared_ptr<Connection> connection,
                                            std::shared_ptr<const TableInfo> table, CompiledCriteria criteria,
                                            CompiledSort order);
std::unique_ptr<RecordSetImpl> make_table_cursor(std::shared_ptr<Connection> connection,
                                                 std::shared_ptr<const TableInfo> table);

// The ordered row ids of a table that pass `criteria`, in `order` (keyset.cpp).
std::vector<std::int64_t> build_keyset(Connection& connection, const TableInfo& table, const CompiledCriteria& criteria,
                                       const CompiledSort& order);

// The SQL condition of a criteria with " WHERE " in front, or "".
std::string where_clause(const CompiledCriteria& criteria);

}  // namespace kel::db
