// Table type: a cursor that moves on the table in the order of its current index (one column,
// then the row id) or of the row id, with one small query per move.

#include "db/record_set_impl.h"
#include "db/value_conversion.h"
#include "jcode/ignore_case.h"

namespace kel::db {

// Keeps its position as a key and a row id, not as a row number, so each move asks the table for
// the neighbour of that pair and sees rows that were added or removed meanwhile. Queries that find
// a row end in `land`, which sets key_, row_ and the place together. When the place becomes
// Nowhere the pair stays, and the next step starts from it.
class TableCursor final : public RecordSetImpl {
 public:
  TableCursor(std::shared_ptr<Connection> connection, std::shared_ptr<const TableInfo> table)
      : RecordSetImpl(std::move(connection), std::move(table)) {
    own_order = compile_sort(u"", schema());
    // The base class and the member defaults are set up by now, so this runs in row id order
    // (column_ is -1).
    move_first();
  }

  RecordSetType type() const override { return RecordSetType::Table; }

  // On an empty table this leaves the place at BeforeFirst, and move_last leaves it at AfterLast.
  void move_first() override { land(query_one(select() + order(false) + " LIMIT 1", {}), Place::BeforeFirst); }
  void move_last() override { land(query_one(select() + order(true) + " LIMIT 1", {}), Place::AfterLast); }

  void move_next() override {
    switch (place_) {
      case Place::BeforeFirst:
        return move_first();
      case Place::AfterLast:
        return;
      case Place::OnRow:
      case Place::Nowhere:
        // Nowhere steps on from the remembered pair: with rows 4, 5 and 6 in row id order and 5
        // just deleted, the next row is 6 and the previous one is 4.
        return land(after(key_, row_), Place::AfterLast);
    }
  }
  void move_previous() override {
    switch (place_) {
      case Place::AfterLast:
        return move_last();
      case Place::BeforeFirst:
        return;
      case Place::OnRow:
      case Place::Nowhere:
        return land(before(key_, row_), Place::BeforeFirst);
    }
  }
  void move_by(std::int64_t n) override {
    if (n == 0) return;
    // The move is worked out as a 0-based position. BeforeFirst counts as -1 and AfterLast as the
    // row count, so moving 1 from the front gives position 0 and moving -1 from the end gives the
    // last row.
    std::int64_t base = -1;
    switch (place_) {
      case Place::BeforeFirst:
        base = -1;
        break;
      case Place::AfterLast:
        base = record_count();
        break;
      case Place::OnRow:
        base = absolute_position();
        break;
      case Place::Nowhere:
        // A deleted row leaves a gap between two positions, so the base depends on the direction.
        // With 5 deleted from 4, 5, 6, one row lies before the gap: n = 1 starts at 0 and reaches
        // position 1 (row 6), while n = -1 starts at 1 and reaches position 0 (row 4).
        base = rows_before(key_, row_) - (n > 0 ? 1 : 0);
        break;
    }
    go_position(base + n);
  }
  void move_from(std::int64_t n, const Bookmark& from) override {
    // Throws when the bookmarked row is gone, so no move is made from a wrong place.
    go_to(from);
    move_by(n);
  }
  std::int64_t record_count() override {
    Statement s = connection().prepare("SELECT count(*) FROM " + table_->quoted_name);
    s.step();
    return s.column_int64(0);
  }
  std::int64_t absolute_position() override { return place_ == Place::OnRow ? rows_before(key_, row_) : -1; }
  void set_absolute_position(std::int64_t position) override {
    if (position < 0 || position >= record_count()) throw_error(err::kInvalidArgument);
    go_position(position);
  }
  void go_to(const Bookmark& bookmark) override {
    // Only the row id of the bookmark is used; the position hint has no meaning without a keyset.
    auto found = query_one(select() + " WHERE rowid = ?", {Value(bookmark.row_id)});
    if (!found) {
      set_place(Place::Nowhere);
      throw_error(err::kRecordDeleted);
    }
    land(found, Place::Nowhere);
  }
  Bookmark current_bookmark() const override { return Bookmark{row_, -1}; }
  bool empty() override {
    Statement s = connection().prepare("SELECT EXISTS (SELECT 1 FROM " + table_->quoted_name + ")");
    s.step();
    return s.column_int64(0) == 0;
  }
  void requery() override { move_first(); }
  // Nothing to maintain, because later moves and counts query the table itself.
  void row_added(std::int64_t) override {}
  void current_deleted() override { place_ = Place::Nowhere; }  // key_ and row_ stay: moves continue from there
  void current_key_changed() override {
    if (place_ != Place::OnRow) return;
    // An edit may have changed the indexed column. The key is read again so that the next move
    // starts from the row's new place in the order, not from its old one.
    if (auto found = query_one(select() + " WHERE rowid = ?", {Value(row_)})) land(found, Place::Nowhere);
  }

  void set_index(std::u16string_view name) override {
    if (name.empty() || equal_IgnoringCase(name, u"PrimaryKey")) {
      column_ = -1;
      index_name_.clear();
    } else {
      const IndexInfo* chosen = nullptr;
      for (const IndexInfo& index : table_->indexes)
        if (equal_IgnoringCase(index.name, name)) chosen = &index;
      // Thrown before column_ or index_name_ changes, so an unknown name leaves the index and
      // position as they were.
      if (!chosen) throw_error(err::kItemNotFound, name);
      // The cursor orders by the index's first column and then by row id, which is the index's
      // own order for a one-column index.
      column_ = chosen->columns.front();
      index_name_ = chosen->name;
    }
    // key_ still holds a value of the previous index's column, so the cursor has to land afresh in
    // the new order.
    move_first();
  }
  const std::u16string& index() const override { return index_name_; }

  void seek_equal(const Value& key) override {
    // Set first, so that it also stays true when the key is refused by the throw below.
    no_match = true;
    Value stored = key;
    if (column_ >= 0) {
      const FieldInfo& field = schema().fields[column_];
      auto converted = convert_for_field(field, key);
      if (!converted) throw_error(err::kCriteriaSyntax, key.to_text());
      stored = std::move(*converted);
    }
    std::optional<Found> hit;
    // In SQL "= NULL" matches no row, so a Null key needs its own IS NULL query. Both queries
    // order by row id, which makes the lowest row id win among equal keys.
    if (stored.is_null())
      hit = query_one(select() + " WHERE " + key_sql() + " IS NULL ORDER BY rowid LIMIT 1", {});
    else
      hit = query_one(select() + " WHERE " + key_sql() + " = ? ORDER BY rowid LIMIT 1", {stored});
    if (!hit) {
      set_place(Place::Nowhere);
      return;
    }
    no_match = false;
    land(hit, Place::Nowhere);
  }

 private:
  struct Found {
    std::int64_t row;
    Value key;
  };

  std::string key_sql() const {
    return column_ < 0 ? std::string("rowid") : quote_identifier(schema().fields[column_].name);
  }
  std::string select() const { return "SELECT rowid, " + key_sql() + " FROM " + table_->quoted_name; }
  // The row id runs in the same direction as the key, so the descending order is the exact reverse
  // of the ascending one even among equal keys.
  std::string order(bool descending) const {
    if (column_ < 0) return descending ? " ORDER BY rowid DESC" : " ORDER BY rowid";
    return descending ? " ORDER BY " + key_sql() + " DESC, rowid DESC" : " ORDER BY " + key_sql() + ", rowid";
  }

  std::optional<Found> query_one(const std::string& sql, const std::vector<Value>& params) {
    Statement s = connection().prepare(sql);
    s.bind_all(params);
    if (!s.step()) return std::nullopt;
    // Relies on the column order of `select`: the row id first, then the key.
    return Found{s.column_int64(0), s.column_raw(1)};
  }

  void land(const std::optional<Found>& found, Place otherwise) {
    if (found) {
      key_ = found->key;
      row_ = found->row;
      set_place(Place::OnRow, row_);
    } else {
      // key_ and row_ are left alone here, which lets moves go on from the last row after a failed
      // seek.
      set_place(otherwise);
    }
  }

  // The row after / before (key, row) in index order.
  std::optional<Found> after(const Value& key, std::int64_t row) {
    if (column_ < 0) return query_one(select() + " WHERE rowid > ? ORDER BY rowid LIMIT 1", {Value(row)});
    const std::string k = key_sql();
    // SQLite sorts NULL before other values. After the last Null row comes the first row that has
    // a key.
    if (key.is_null()) {
      if (auto f = query_one(select() + " WHERE " + k + " IS NULL AND rowid > ? ORDER BY rowid LIMIT 1", {Value(row)}))
        return f;
      return query_one(select() + " WHERE " + k + " IS NOT NULL" + order(false) + " LIMIT 1", {});
    }
    // Equal keys are walked by row id before a larger key is tried. With (key, id) rows (NULL, 3),
    // (10, 1), (10, 4), (20, 2), the row after (10, 1) is (10, 4), and after that the first query
    // finds nothing and the second gives (20, 2).
    if (auto f = query_one(select() + " WHERE " + k + " = ? AND rowid > ? ORDER BY rowid LIMIT 1", {key, Value(row)}))
      return f;
    return query_one(select() + " WHERE " + k + " > ?" + order(false) + " LIMIT 1", {key});
  }
  // Mirrors `after` with one more step: "<" never matches NULL, so the Null rows at the front are
  // asked for last. In the same example, (10, 1) has no smaller key and leads to (NULL, 3).
  std::optional<Found> before(const Value& key, std::int64_t row) {
    if (column_ < 0) return query_one(select() + " WHERE rowid < ? ORDER BY rowid DESC LIMIT 1", {Value(row)});
    const std::string k = key_sql();
    if (key.is_null())
      return query_one(select() + " WHERE " + k + " IS NULL AND rowid < ? ORDER BY rowid DESC LIMIT 1", {Value(row)});
    if (auto f =
            query_one(select() + " WHERE " + k + " = ? AND rowid < ? ORDER BY rowid DESC LIMIT 1", {key, Value(row)}))
      return f;
    if (auto f = query_one(select() + " WHERE " + k + " < ?" + order(true) + " LIMIT 1", {key})) return f;
    return query_one(select() + " WHERE " + k + " IS NULL ORDER BY rowid DESC LIMIT 1", {});
  }

  std::int64_t count(const std::string& where, const std::vector<Value>& params) {
    Statement s = connection().prepare("SELECT count(*) FROM " + table_->quoted_name + " WHERE " + where);
    s.bind_all(params);
    s.step();
    return s.column_int64(0);
  }

  // Number of rows before (key, row) in index order.
  std::int64_t rows_before(const Value& key, std::int64_t row) {
    if (column_ < 0) return count("rowid < ?", {Value(row)});
    const std::string k = key_sql();
    if (key.is_null()) return count(k + " IS NULL AND rowid < ?", {Value(row)});
    // Adds up the Null rows, the smaller keys and the equal keys with a lower row id. For (20, 2)
    // in the example above that is 1 + 2 + 0 = 3, its 0-based position.
    return count(k + " IS NULL", {}) + count(k + " < ?", {key}) + count(k + " = ? AND rowid < ?", {key, Value(row)});
  }

  void go_position(std::int64_t position) {
    // SQLite treats a negative OFFSET as 0, so without this test a move past the front would land
    // on the first row.
    if (position < 0) return set_place(Place::BeforeFirst);
    auto found = query_one(select() + order(false) + " LIMIT 1 OFFSET ?", {Value(position)});
    land(found, Place::AfterLast);
  }

  int column_ = -1;  // field of the current index; -1 = row id order
  std::u16string index_name_;
  Value key_;             // the current (or last) row's key, as stored
  std::int64_t row_ = 0;  // the current (or last) row's id
};

std::unique_ptr<RecordSetImpl> make_table_cursor(std::shared_ptr<Connection> connection,
                                                 std::shared_ptr<const TableInfo> table) {
  return std::make_unique<TableCursor>(std::move(connection), std::move(table));
}

}  // namespace kel::db
