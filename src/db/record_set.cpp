/*
 * Carries out what record sets of either type have in common: reading rows through a small cache,
 * collecting an edit and writing it. RecordSet is a thin face that checks for an implementation,
 * ends a pending edit before it moves, and passes the call on to RecordSetImpl. An edit runs from
 * add_new or edit through set_value, which fills pending_ and changed_, to update, which writes
 * only the changed fields. After a write, row_added, current_key_changed or current_deleted is
 * called to follow up on the position. mode_ says whether values come from pending_ or from the
 * stored row, and place_ whether there is a current row.
 */
#include "db/record_set.h"

#include <optional>

#include "db/changed_rows.h"
#include "db/marks.h"
#include "db/original_table.h"
#include "db/record_set_impl.h"
#include "db/value_conversion.h"
#include "jcode/utf8.h"

namespace kel::db {

namespace {
constexpr std::size_t kRowCacheSize = 64;
// index() returns a reference, so the empty name needs an object that outlives the call.
const std::u16string kNoIndex;

// A row and its mark kept in the table of the marks are written together or not at all.
class RowSavepoint {
 public:
  // A savepoint also works inside a caller's open transaction, where a second BEGIN would fail.
  explicit RowSavepoint(Connection& c) : c_(c) { c_.exec("SAVEPOINT kel_row"); }
  ~RowSavepoint() {
    // ROLLBACK TO undoes the writes but leaves the savepoint open, hence the RELEASE after it. The
    // raw call is used because a destructor must not throw while another error is on its way.
    if (!released_) sqlite3_exec(c_.handle(), "ROLLBACK TO kel_row; RELEASE kel_row", nullptr, nullptr, nullptr);
  }
  void release() {
    c_.exec("RELEASE kel_row");
    // Set only after the RELEASE went through: if that throws, the destructor still rolls back.
    released_ = true;
  }
  RowSavepoint(const RowSavepoint&) = delete;
  RowSavepoint& operator=(const RowSavepoint&) = delete;

 private:
  Connection& c_;
  bool released_ = false;
};
}  // namespace

// The leading space lets the result be appended straight to a statement: "a = ?" gives " WHERE a =
// ?", and no criteria give an empty string.
std::string where_clause(const CompiledCriteria& criteria) {
  return criteria.where_sql.empty() ? std::string() : " WHERE " + criteria.where_sql;
}

// ---- RecordSetImpl: the shared parts

RecordSetImpl::RecordSetImpl(std::shared_ptr<Connection> connection, std::shared_ptr<const TableInfo> table)
    : connection_(std::move(connection)), table_(std::move(table)) {}

const std::u16string& RecordSetImpl::index() const { return kNoIndex; }

Connection& RecordSetImpl::connection() const {
  if (!connection_->is_open()) throw_error(err::kObjectClosed);
  return *connection_;
}

int RecordSetImpl::require_field(std::u16string_view name) const {
  int index = schema().find(name);
  if (index < 0) throw_error(err::kItemNotFound, name);
  return index;
}

void RecordSetImpl::check_field(int index) const {
  if (index < 0 || index >= static_cast<int>(schema().fields.size())) throw_error(err::kInvalidArgument);
}

// An empty set is at both ends at once, so bof and eof are both true there. On a row, or at the
// matching end, the answer comes from place_ without calling empty().
bool RecordSetImpl::bof() {
  if (place_ == Place::BeforeFirst) return true;
  return place_ != Place::OnRow && empty();
}

bool RecordSetImpl::eof() {
  if (place_ == Place::AfterLast) return true;
  return place_ != Place::OnRow && empty();
}

// Returns a reference into the cache, good only until a later call empties it; callers copy what
// they keep. A row that can no longer be found throws err::kRecordDeleted.
const std::vector<Value>& RecordSetImpl::row(std::int64_t row_id) {
  Connection& c = connection();
  // Any change noted on the connection, even through another record set, makes the whole cache
  // stale.
  if (cache_changes_ != c.change_count()) {
    cache_.clear();
    cache_changes_ = c.change_count();
  }
  if (auto it = cache_.find(row_id); it != cache_.end()) return it->second;
  // There is no order of age: with 64 rows held, reading a 65th drops them all and starts again.
  if (cache_.size() >= kRowCacheSize) cache_.clear();
  Statement s = c.prepare(table_->row_sql);
  s.bind_int64(1, row_id);
  if (!s.step()) throw_error(err::kRecordDeleted);
  std::vector<Value> values;
  values.reserve(schema().fields.size());
  for (std::size_t i = 0; i < schema().fields.size(); ++i)
    values.push_back(s.column_value(static_cast<int>(i), schema().fields[i]));
  return cache_.emplace(row_id, std::move(values)).first->second;
}

Value RecordSetImpl::value(int index) {
  check_field(index);
  // Checked before the position, so the fields of a row being added can be read even with no
  // current row.
  if (mode_ != EditMode::None) return pending_[index];
  if (place_ != Place::OnRow) throw_error(err::kNoCurrentRecord);
  return row(current_row_)[index];
}

void RecordSetImpl::set_value(int index, const Value& value) {
  check_field(index);
  if (mode_ == EditMode::None) throw_error(err::kUpdateWithoutEdit);
  const FieldInfo& field = schema().fields[index];
  if (field.auto_increment) throw_error(err::kFieldNotUpdatable, field.name);
  // The conversion comes before the assignment, so a refused value leaves the pending one and its
  // changed flag as they were.
  auto converted = convert_for_field(field, value);
  if (!converted) throw_error(err::kTypeConversion, field.name + u" = " + value.to_text());
  pending_[index] = std::move(*converted);
  changed_[index] = true;
}

// The way round the refusal in set_value: only a new row may be given its counter value, and it
// goes to the first auto-increment field.
void RecordSetImpl::set_counter(std::int64_t number) {
  if (mode_ != EditMode::AddNew) throw_error(err::kUpdateWithoutEdit);
  for (std::size_t i = 0; i < schema().fields.size(); ++i) {
    if (!schema().fields[i].auto_increment) continue;
    pending_[i] = Value(number);
    changed_[i] = true;
    return;
  }
  throw_error(err::kItemNotFound, u"counter");
}

void RecordSetImpl::add_new() {
  // Called only for its check: a closed connection throws here, before any edit state is touched.
  connection();
  mode_ = EditMode::AddNew;
  // The defaults are pending so they can be read, but none is flagged as changed; place_ and
  // current_row_ stay as they are.
  pending_ = table_->defaults;
  changed_.assign(pending_.size(), false);
  edit_row_ = 0;
}

void RecordSetImpl::edit() {
  if (place_ != Place::OnRow) throw_error(err::kNoCurrentRecord);
  // Read before mode_ is set, so a row deleted meanwhile throws without starting an edit.
  pending_ = row(current_row_);
  mode_ = EditMode::Edit;
  changed_.assign(pending_.size(), false);
  // update writes to this row id, not to current_row_.
  edit_row_ = current_row_;
}

void RecordSetImpl::end_edit() {
  mode_ = EditMode::None;
  pending_.clear();
  changed_.clear();
}

// Writes the changed fields as one INSERT or UPDATE, and a separately kept mark through
// write_Mark. On success the edit ends and last_modified names the row; most errors thrown by a
// statement leave the edit pending, while a row found to be gone ends it.
void RecordSetImpl::update() {
  if (mode_ == EditMode::None) throw_error(err::kUpdateWithoutEdit);
  Connection& c = connection();
  const int mark = table_->mark_field;
  // The changed values are bound where they are: a large text is not copied for the statement.
  std::vector<const Value*> params;
  std::string columns;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    if (!changed_[i] || static_cast<int>(i) == mark) continue;
    if (!columns.empty()) columns += ", ";
    columns += quote_identifier(schema().fields[i].name);
    params.push_back(&pending_[i]);
  }
  // The mark kept in a table of its own: written there, and only when it changes.
  const bool mark_changed = mark >= 0 && changed_[mark];
  // Null counts as not marked; only a Boolean true sets the mark.
  const bool marked = mark_changed && pending_[mark].kind() == Value::Kind::Boolean && pending_[mark].boolean();
  std::optional<RowSavepoint> together;
  // The savepoint is opened only when two writes belong together: a new row that is marked, or an
  // edit that changes the mark and other fields too. An edit of the mark alone leaves params empty
  // and needs none.
  if (mark_changed && (mode_ == EditMode::AddNew ? marked : !params.empty())) together.emplace(c);
  auto bind_params = [&params](Statement& s) {
    for (std::size_t i = 0; i < params.size(); ++i) s.bind(static_cast<int>(i) + 1, *params[i]);
  };
  if (mode_ == EditMode::AddNew) {
    std::string sql = "INSERT INTO " + table_->quoted_name;
    if (params.empty()) {
      // SQL has no empty column list, so a row with nothing else to store, such as one where only
      // the mark was set, takes this form. Fields left out of an INSERT get the table's own
      // defaults.
      sql += " DEFAULT VALUES";
    } else {
      sql += " (" + columns + ") VALUES (";
      for (std::size_t i = 0; i < params.size(); ++i) sql += i ? ", ?" : "?";
      sql += ")";
    }
    Statement s = c.prepare(sql);
    bind_params(s);
    s.run();
    // Taken before write_Mark, whose own statements could replace the connection's last row id.
    std::int64_t row_id = sqlite3_last_insert_rowid(c.handle());
    if (marked) write_Mark(c, *table_, row_id, true);
    if (together) together->release();
    c.note_change();
    last_modified = Bookmark{row_id, -1};
    end_edit();
    row_added(row_id);
    return;
  }
  if (!params.empty()) {
    std::string sql = "UPDATE " + table_->quoted_name + " SET ";
    std::size_t n = 0;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      // The same test as in the loop that filled params, so that placeholders and values stay in
      // step. Two changed fields give "a" = ?, "b" = ? and then the row id as parameter 3.
      if (!changed_[i] || static_cast<int>(i) == mark) continue;
      if (n++) sql += ", ";
      sql += quote_identifier(schema().fields[i].name) + " = ?";
    }
    sql += " WHERE rowid = ?";
    // A change of the text (anything but the search mark) is noted for the search's word index
    // first: should the change then fail, the note only costs the index a second look.
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      // In the layout where the mark is an ordinary column, it passes through this loop too, so it
      // is told apart by name.
      if (changed_[i] && schema().fields[i].name != u"Flg") {
        note_ChangedRow(c, *table_, edit_row_);
        break;
      }
    }
    Statement s = c.prepare(sql);
    bind_params(s);
    s.bind_int64(static_cast<int>(params.size()) + 1, edit_row_);
    s.run();
    c.note_change();
    // SQLite counts a matched row even when its values stay the same, so 0 means the row is gone.
    // The throw also rolls back an open savepoint.
    if (sqlite3_changes(c.handle()) == 0) {
      end_edit();
      throw_error(err::kRecordDeleted);
    }
  }
  if (mark_changed) {
    // With no other field changed, no UPDATE has shown that the row still exists, so it is looked
    // up before a mark is written for it.
    if (params.empty() && !row_exists(c, *table_, edit_row_)) {
      end_edit();
      throw_error(err::kRecordDeleted);
    }
    write_Mark(c, *table_, edit_row_, marked);
    if (together) together->release();
    c.note_change();
  }
  last_modified = Bookmark{edit_row_, -1};
  end_edit();
  current_key_changed();
}

// The row is noted for the word index and its kept original removed first, while current_row_
// still names it. A mark kept in its own table is then cleared under one savepoint with the
// DELETE, so a failed delete keeps the mark.
void RecordSetImpl::delete_current() {
  if (place_ != Place::OnRow) throw_error(err::kNoCurrentRecord);
  end_edit();
  Connection& c = connection();
  note_ChangedRow(c, *table_, current_row_);
  drop_KeptOriginal(c, *table_, current_row_);
  std::optional<RowSavepoint> together;
  if (table_->mark_field >= 0) {
    together.emplace(c);
    write_Mark(c, *table_, current_row_, false);
  }
  {
    Statement s = c.prepare("DELETE FROM " + table_->quoted_name + " WHERE rowid = ?1");
    s.bind_int64(1, current_row_);
    s.run();
  }
  if (together) together->release();
  c.note_change();
  current_deleted();
}

// ---- RecordSet: the public face

RecordSet::RecordSet() = default;
RecordSet::RecordSet(std::unique_ptr<RecordSetImpl> impl) : impl_(std::move(impl)) {}
RecordSet::RecordSet(RecordSet&&) noexcept = default;
RecordSet& RecordSet::operator=(RecordSet&&) noexcept = default;
RecordSet::~RecordSet() = default;

namespace {
// A set that was default-constructed, closed or moved from has no implementation and throws
// err::kObjectClosed here.
RecordSetImpl& open_impl(const std::unique_ptr<RecordSetImpl>& impl) {
  if (!impl) throw_error(err::kObjectClosed);
  return *impl;
}
}  // namespace

// The first use in a method makes the check; later lines of the same method can then use impl_
// directly.
#define IMPL open_impl(impl_)

// Answers without throwing, for a closed set as well as for a closed connection.
bool RecordSet::is_open() const { return impl_ && impl_->connection_is_open(); }
void RecordSet::close() noexcept { impl_.reset(); }
RecordSetType RecordSet::type() const { return IMPL.type(); }
const TableSchema& RecordSet::schema() const { return IMPL.schema(); }

int RecordSet::field_count() const { return static_cast<int>(IMPL.schema().fields.size()); }
const FieldInfo& RecordSet::field(int index) const {
  IMPL.check_field(index);
  return impl_->schema().fields[index];
}
int RecordSet::field_index(std::u16string_view name) const { return IMPL.schema().find(name); }
Value RecordSet::value(int index) const { return IMPL.value(index); }
Value RecordSet::value(std::u16string_view name) const { return IMPL.value(IMPL.require_field(name)); }
std::u16string RecordSet::text(std::u16string_view name) const { return value(name).to_text(); }
void RecordSet::set_value(int index, const Value& value) { IMPL.set_value(index, value); }
void RecordSet::set_value(std::u16string_view name, const Value& value) {
  IMPL.set_value(IMPL.require_field(name), value);
}

bool RecordSet::bof() const { return IMPL.bof(); }
bool RecordSet::eof() const { return IMPL.eof(); }
bool RecordSet::has_current() const { return IMPL.place() == Place::OnRow; }
bool RecordSet::no_match() const { return IMPL.no_match; }

// As in the other moves, the pending edit is dropped first, without being stored, even if the move
// then finds no row.
void RecordSet::move_first() {
  IMPL.end_edit();
  impl_->move_first();
}
void RecordSet::move_last() {
  IMPL.end_edit();
  impl_->move_last();
}
void RecordSet::move_next() {
  IMPL.end_edit();
  impl_->move_next();
}
void RecordSet::move_previous() {
  IMPL.end_edit();
  impl_->move_previous();
}
void RecordSet::move(std::int64_t n) {
  IMPL.end_edit();
  impl_->move_by(n);
}
void RecordSet::move(std::int64_t n, const Bookmark& from) {
  IMPL.end_edit();
  impl_->move_from(n, from);
}
std::int64_t RecordSet::record_count() const { return IMPL.record_count(); }
std::int64_t RecordSet::absolute_position() const { return IMPL.absolute_position(); }
void RecordSet::set_absolute_position(std::int64_t position) {
  IMPL.end_edit();
  impl_->set_absolute_position(position);
}
Bookmark RecordSet::bookmark() const {
  if (IMPL.place() != Place::OnRow) throw_error(err::kNoCurrentRecord);
  return impl_->current_bookmark();
}
void RecordSet::go_to(const Bookmark& bookmark) {
  IMPL.end_edit();
  impl_->go_to(bookmark);
}
Bookmark RecordSet::last_modified() const { return IMPL.last_modified; }
std::int64_t RecordSet::outside_commits() const { return IMPL.connection().data_version(); }

void RecordSet::set_counter(std::int64_t number) { IMPL.set_counter(number); }
void RecordSet::add_new() { IMPL.add_new(); }
void RecordSet::edit() { IMPL.edit(); }
void RecordSet::update() { IMPL.update(); }
void RecordSet::cancel_update() { IMPL.cancel_update(); }
void RecordSet::delete_current() { IMPL.delete_current(); }
EditMode RecordSet::edit_mode() const { return IMPL.edit_mode(); }

void RecordSet::requery() {
  IMPL.end_edit();
  impl_->requery();
}

// Compiled before anything is assigned, so a refused text throws with the old filter whole. The
// compiled form and the text must change together, since filter() returns the text and
// open_record_set uses the compiled form.
void RecordSet::set_filter(std::u16string_view criteria, std::string_view text_collation) {
  CompiledCriteria compiled = compile_criteria(criteria, IMPL.schema(), text_collation);
  impl_->filter = std::move(compiled);
  impl_->filter_text = std::u16string(criteria);
}
const std::u16string& RecordSet::filter() const { return IMPL.filter_text; }

void RecordSet::set_sort(std::u16string_view sort) {
  CompiledSort compiled = compile_sort(sort, IMPL.schema());
  impl_->sort = std::move(compiled);
  impl_->sort_text = std::u16string(sort);
}
const std::u16string& RecordSet::sort() const { return IMPL.sort_text; }

// Works on copies, so this set keeps its own rows, criteria and position.
RecordSet RecordSet::open_record_set() const {
  RecordSetImpl& source = IMPL;
  source.connection();
  CompiledCriteria criteria = source.own_criteria;
  for (const CriteriaTerm& term : source.filter.terms) criteria.terms.push_back(term);
  if (!source.filter.where_sql.empty()) {
    if (!criteria.where_sql.empty()) criteria.where_sql += " AND ";
    criteria.where_sql += source.filter.where_sql;
    // Appended in the order the SQL was joined: own part "a = ?" and filter "b = ?" give "a = ?
    // AND b = ?", with the own values first.
    criteria.params.insert(criteria.params.end(), source.filter.params.begin(), source.filter.params.end());
  }
  // The text decides, not the compiled form: an empty sort text falls back to the order this set
  // was opened with.
  CompiledSort order = source.sort_text.empty() ? source.own_order : source.sort;
  return RecordSet(
      make_dynaset(source.connection_shared(), source.table_shared(), std::move(criteria), std::move(order)));
}

// The four finds differ only in two flags: the first is true for a forward search, the second for
// starting at the end of the set instead of next to the current row. The criteria are compiled
// after end_edit, so a refused text still drops a pending edit.
void RecordSet::find_first(std::u16string_view criteria) {
  IMPL.end_edit();
  impl_->find(compile_criteria(criteria, impl_->schema()), true, true);
}
void RecordSet::find_next(std::u16string_view criteria) {
  IMPL.end_edit();
  impl_->find(compile_criteria(criteria, impl_->schema()), true, false);
}
void RecordSet::find_last(std::u16string_view criteria) {
  IMPL.end_edit();
  impl_->find(compile_criteria(criteria, impl_->schema()), false, true);
}
void RecordSet::find_previous(std::u16string_view criteria) {
  IMPL.end_edit();
  impl_->find(compile_criteria(criteria, impl_->schema()), false, false);
}

void RecordSet::set_index(std::u16string_view index_name) {
  IMPL.end_edit();
  impl_->set_index(index_name);
}
const std::u16string& RecordSet::index() const { return IMPL.index(); }
void RecordSet::seek_equal(const Value& key) {
  IMPL.end_edit();
  impl_->seek_equal(key);
}

#undef IMPL

}  // namespace kel::db
