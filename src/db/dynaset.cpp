// Dynaset: a keyset of row ids read once, rows read by id on demand.

#include <algorithm>

#include "db/record_set_impl.h"
#include "jcode/utf8.h"

namespace kel::db {

namespace {

std::string utf8_key(const Value& v) { return utf8::from_utf16(v.to_text()); }

std::string keyset_cache_key(const TableInfo& table, const CompiledCriteria& criteria, const CompiledSort& order) {
  std::string key = table.quoted_name + '\x1f' + criteria.where_sql + '\x1f' + order.order_sql;
  for (const Value& v : criteria.params) {
    key += '\x1f';
    // The kind goes in front of the text, so values of different kinds that read alike give
    // different keys.
    key += static_cast<char>('0' + static_cast<int>(v.kind()));
    key += utf8_key(v);
  }
  return key;
}

}  // namespace

// Moves an index, pos_, over a list of row ids. The list is changed only by load() and by this
// set's own adds and deletes, so a row inserted through another set does not appear in it
// meanwhile.
class Dynaset final : public RecordSetImpl {
 public:
  Dynaset(std::shared_ptr<Connection> connection, std::shared_ptr<const TableInfo> table, CompiledCriteria criteria,
          CompiledSort order)
      : RecordSetImpl(std::move(connection), std::move(table)) {
    // load() reads both members for the cache key and the query, so they must be set before it
    // runs.
    own_criteria = std::move(criteria);
    own_order = std::move(order);
    load();
  }

  RecordSetType type() const override { return RecordSetType::Dynaset; }

  void move_first() override { go(0); }
  void move_last() override { go(size() - 1); }
  void move_next() override {
    switch (place_) {
      case Place::BeforeFirst:
        go(0);
        break;
      case Place::OnRow:
        go(pos_ + 1);
        break;
      case Place::AfterLast:
        break;
      case Place::Nowhere:
        go(pos_);
        break;  // pos_ already names the row after the gap
    }
  }
  void move_previous() override {
    switch (place_) {
      case Place::BeforeFirst:
        break;
      case Place::OnRow:
        go(pos_ - 1);
        break;
      case Place::AfterLast:
        go(size() - 1);
        break;
      case Place::Nowhere:
        go(pos_ - 1);
        break;
    }
  }
  void move_by(std::int64_t n) override {
    std::int64_t base = pos_;
    if (place_ == Place::BeforeFirst) base = -1;
    // size() is asked again because rows appended since the set ran off its end have made the list
    // longer than pos_.
    if (place_ == Place::AfterLast) base = size();
    // After a delete pos_ already names the following row, so a forward move starts one before it:
    // with index 5 deleted, move_by(1) goes to 4 + 1 = 5, while move_by(-1) goes to 5 - 1 = 4.
    if (place_ == Place::Nowhere && n > 0) base = pos_ - 1;
    go(base + n);
  }
  void move_from(std::int64_t n, const Bookmark& from) override { go(find_position(from) + n); }
  std::int64_t record_count() override { return size(); }
  std::int64_t absolute_position() override { return place_ == Place::OnRow ? pos_ : -1; }
  void set_absolute_position(std::int64_t position) override {
    if (position < 0 || position >= size()) throw_error(err::kInvalidArgument);
    go(position);
  }
  void go_to(const Bookmark& bookmark) override { go(find_position(bookmark)); }
  Bookmark current_bookmark() const override { return Bookmark{(*keys_)[pos_], pos_}; }
  bool empty() override { return keys_->empty(); }
  void requery() override { load(); }
  // A new row goes to the end of the list whatever the order and criteria say, and the position
  // does not move.
  void row_added(std::int64_t row_id) override { mutable_keys().push_back(row_id); }
  void current_deleted() override {
    auto& keys = mutable_keys();
    keys.erase(keys.begin() + pos_);
    // pos_ is left alone: it now names the row that followed, or equals size() when the last row
    // was deleted, so that move_next() then runs off the end.
    place_ = Place::Nowhere;
    current_row_ = 0;
  }

  // With from_end the search starts at index 0 going forward and at the last index going backward,
  // wherever the set stands. If nothing is found, no_match stays true and the position is
  // unchanged.
  void find(const CompiledCriteria& criteria, bool forward, bool from_end) override {
    no_match = true;
    if (keys_->empty()) return;
    // The matching rows of the table, then the first of them met in keyset order.
    std::vector<std::int64_t> hits;
    {
      Statement s = connection().prepare("SELECT rowid FROM " + table_->quoted_name + where_clause(criteria));
      s.bind_all(criteria.params);
      while (s.step()) hits.push_back(s.column_int64(0));
    }
    if (hits.empty()) return;
    // Sorted only for the binary search; which hit comes first is decided by the walk over the
    // keyset, which also passes over hits outside this set.
    std::sort(hits.begin(), hits.end());
    auto matches = [&](std::int64_t id) { return std::binary_search(hits.begin(), hits.end(), id); };
    const std::int64_t n = size();
    if (forward) {
      // After a delete the row at pos_ has not been visited yet, so it is included; from a current
      // row the search starts at the next one.
      std::int64_t start = from_end ? 0 : (place_ == Place::OnRow ? pos_ + 1 : (place_ == Place::Nowhere ? pos_ : 0));
      if (!from_end && place_ == Place::AfterLast) return;
      for (std::int64_t i = start; i < n; ++i)
        if (matches((*keys_)[i])) return found(i);
    } else {
      std::int64_t start = from_end ? n - 1 : (place_ == Place::OnRow || place_ == Place::Nowhere ? pos_ - 1 : n - 1);
      if (!from_end && place_ == Place::BeforeFirst) return;
      for (std::int64_t i = start; i >= 0; --i)
        if (matches((*keys_)[i])) return found(i);
    }
  }

 private:
  std::int64_t size() const { return static_cast<std::int64_t>(keys_->size()); }

  void found(std::int64_t i) {
    no_match = false;
    go(i);
  }

  void go(std::int64_t position) {
    if (position < 0) {
      pos_ = -1;
      set_place(Place::BeforeFirst);
    } else if (position >= size()) {
      pos_ = size();
      set_place(Place::AfterLast);
    } else {
      pos_ = position;
      set_place(Place::OnRow, (*keys_)[pos_]);
    }
  }

  // The hint saves a search when the id still sits at that index. Otherwise, as with the hint of
  // -1 that update() gives, the whole list is searched, and an id not in it throws kRecordDeleted.
  std::int64_t find_position(const Bookmark& bookmark) const {
    if (bookmark.position_hint >= 0 && bookmark.position_hint < size() &&
        (*keys_)[bookmark.position_hint] == bookmark.row_id)
      return bookmark.position_hint;
    auto it = std::find(keys_->begin(), keys_->end(), bookmark.row_id);
    if (it == keys_->end() || !bookmark.valid()) throw_error(err::kRecordDeleted);
    return it - keys_->begin();
  }

  void load() {
    Connection& c = connection();
    const std::string key = keyset_cache_key(*table_, own_criteria, own_order);
    keys_ = c.cached_keyset(key);
    if (!keys_) {
      // Created non-const, so the owner may change it in place once nobody shares it.
      std::shared_ptr<const std::vector<std::int64_t>> built =
          std::make_shared<std::vector<std::int64_t>>(build_keyset(c, *table_, own_criteria, own_order));
      c.cache_keyset(key, built);
      keys_ = std::move(built);
    }
    // With an empty list this lands at AfterLast, since 0 >= size(), so eof() is true at once.
    go(0);
  }

  // Another holder may be using the same list, so it is copied before a change unless this set is
  // the only one.
  std::vector<std::int64_t>& mutable_keys() {
    if (keys_.use_count() > 1) keys_ = std::make_shared<std::vector<std::int64_t>>(*keys_);
    return const_cast<std::vector<std::int64_t>&>(*keys_);
  }

  std::shared_ptr<const std::vector<std::int64_t>> keys_;
  std::int64_t pos_ = -1;  // index of the current row; after a delete, of the row that followed it
};

std::unique_ptr<RecordSetImpl> make_dynaset(std::shared_ptr<Connection> connection,
                                            std::shared_ptr<const TableInfo> table, CompiledCriteria criteria,
                                            CompiledSort order) {
  return std::make_unique<Dynaset>(std::move(connection), std::move(table), std::move(criteria), std::move(order));
}

}  // namespace kel::db
