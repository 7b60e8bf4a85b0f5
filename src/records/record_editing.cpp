/*
 * Adds, deletes, copies and pastes records through db::RecordSet. The deletes ask through
 * UserInterface first, and the bulk ones share Batch, which commits after a set number of writes.
 * Deleting all takes two calls: plan_DeleteAll opens the work set and asks, then run_DeleteAll
 * empties that set. copy_Record and paste_Record pass values as text, matched by field name,
 * through a CopyBuffer the caller keeps, whereas copy_Rows carries typed values and the stored
 * mail original across in a single transaction.
 */
#include "records/record_editing.h"

#include <algorithm>

#include "core/progress.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/original_table.h"
#include "jcode/ignore_case.h"

namespace kel::records {

namespace {

std::u16string decimal(std::int64_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// Pasting and row copying leave this field out so that the new record keeps the ID it is given.
// Case is ignored, so "id" matches too.
bool is_id(std::u16string_view name) { return equal_IgnoringCase(name, u"ID"); }

// Commits every `size` writes (kBatchSize unless a test asks for fewer), so that a long run never holds one huge
// transaction nor commits per record.
class Batch {
 public:
  explicit Batch(db::Database& database, int size = kBatchSize) : database_(database), size_(size) {}
  // Rolls back writes left open when an exception ends a run. After a normal end commit() has
  // closed the transaction and nothing happens here.
  ~Batch() {
    if (database_.in_transaction()) database_.rollback();
  }
  void before_write() {
    if (!database_.in_transaction()) database_.begin_transaction();
  }
  void after_write() {
    // With a size of 2000, 4500 writes commit at 2000 and 4000; the last 500 depend on the
    // caller's final commit(), without which the destructor would undo them.
    if (++pending_ >= size_) commit();
  }
  void commit() {
    if (database_.in_transaction()) database_.commit();
    pending_ = 0;
  }

 private:
  db::Database& database_;
  int size_;
  int pending_ = 0;
};

void report(ProgressBar* progress, std::int32_t sw, std::int32_t leng = 0) {
  if (progress != nullptr) progress->dsp_ProgressBar(sw, leng);
}

std::int32_t clamp32(std::int64_t n) { return static_cast<std::int32_t>(std::min<std::int64_t>(n, INT32_MAX)); }

}  // namespace

std::u16string delete_all_question(std::int64_t n) { return decimal(n) + u" 件のデータを削除してもよろしいですか？"; }

void new_Record(db::RecordSet& view) {
  view.add_new();
  view.update();
  view.go_to(view.last_modified());
}

bool delete_CurrentRecord(UserInterface& ui, db::RecordSet& view) {
  if (view.record_count() == 0 || !view.has_current()) return false;
  if (ui.question(std::u16string(kDeleteRecordQuestion), Answer::Yes) != Answer::Yes) return false;
  view.delete_current();
  view.move_next();
  // Deleting the last record leaves move_next past the end, so the view steps back to its new last
  // record. An emptied view stays without a current one.
  if (!view.has_current() && view.record_count() > 0) view.move_last();
  return true;
}

std::optional<std::int64_t> delete_SelectedRecords(UserInterface& ui, db::Database& database, db::RecordSet& view,
                                                   const std::vector<db::Bookmark>& rows) {
  if (ui.question(std::u16string(kDeleteSelectedQuestion), Answer::Yes) != Answer::Yes) return std::nullopt;
  // From the last row back, so that the positions of the rows still to go stay where they were.
  std::vector<db::Bookmark> order = rows;
  // Sorts a copy, so the caller's selection keeps its order. Hints 2, 7, 5 are deleted as 7, 5, 2.
  std::stable_sort(order.begin(), order.end(),
                   [](const db::Bookmark& a, const db::Bookmark& b) { return a.position_hint > b.position_hint; });
  Batch batch(database);
  std::int64_t deleted = 0;
  for (const db::Bookmark& row : order) {
    try {
      view.go_to(row);
    } catch (const db::DbError&) {
      continue;  // already gone
    }
    // Comes after go_to has succeeded, so a row that is already gone neither opens a transaction
    // nor counts as deleted.
    batch.before_write();
    view.delete_current();
    batch.after_write();
    ++deleted;
  }
  batch.commit();
  return deleted;
}

std::optional<DeleteAllPlan> plan_DeleteAll(UserInterface& ui, db::RecordSet& base) {
  base.requery();
  DeleteAllPlan plan;
  plan.work = base.open_record_set();
  if (plan.work.record_count() == 0) return std::nullopt;
  plan.work.move_last();
  // The figure for the question and the progress total is read after reaching the last record; the
  // earlier reading only tells an empty set from a filled one.
  plan.count = plan.work.record_count();
  if (ui.question(delete_all_question(plan.count), Answer::No) != Answer::Yes) return std::nullopt;
  return plan;
}

std::int64_t run_DeleteAll(db::Database& database, DeleteAllPlan& plan, ProgressBar* progress, int batch_size) {
  db::RecordSet& work = plan.work;
  // A STOP left over from an earlier run would otherwise end this one after its first record.
  stopFlag = 0;
  report(progress, ProgressBar::kStart, clamp32(plan.count));
  Batch batch(database, batch_size);
  std::int64_t done = 0;
  // From the last record back: each delete then drops the end of the work set's keyset.
  work.move_last();
  while (work.has_current()) {
    batch.before_write();
    work.delete_current();
    batch.after_write();
    ++done;
    report(progress, clamp32(done));
    // STOP: what has been deleted is committed with the batch being written; the rest stays.
    if (stopFlag.load() != 0) break;
    work.move_previous();
  }
  batch.commit();
  report(progress, ProgressBar::kEnd);
  return done;
}

bool copy_Record(const db::RecordSet& view, CopyBuffer& buffer) {
  // Without a current record there is nothing to copy: the last copy stays for the next paste.
  if (!view.has_current()) return false;
  buffer.copied = true;
  const int n = view.field_count();
  // The buffer grows but does not shrink, and `filled` tells which pairs belong to this copy.
  // Copying 12 fields and then 8 leaves 12 pairs with `filled` at 8.
  if (static_cast<int>(buffer.pairs.size()) < n) buffer.pairs.resize(static_cast<std::size_t>(n));
  buffer.filled = n;
  for (int i = 0; i < n; ++i) {
    auto& pair = buffer.pairs[static_cast<std::size_t>(i)];
    const db::Value value = view.value(i);
    if (value.is_null()) {
      // paste_Record skips empty values, so a Null field is simply not set in the new record.
      pair.second.clear();
    } else {
      pair.first = view.field(i).name;
      pair.second = value.to_text();
    }
  }
  return true;
}

void paste_Record(db::RecordSet& view, const CopyBuffer& buffer) {
  view.add_new();
  try {
    for (int i = 0; i < buffer.filled && i < static_cast<int>(buffer.pairs.size()); ++i) {
      const auto& [name, value] = buffer.pairs[static_cast<std::size_t>(i)];
      if (value.empty() || is_id(name)) continue;
      const int field = view.field_index(name);
      if (field < 0) continue;
      try {
        view.set_value(field, db::Value(value));
      } catch (const db::DbError&) {
        // A text the field's type refuses leaves the field empty.
      }
    }
    view.update();
  } catch (...) {
    // Drops the half-made record so that the view is not left in edit mode, then passes the error
    // on.
    if (view.edit_mode() != db::EditMode::None) view.cancel_update();
    throw;
  }
  view.move_last();
}

std::int64_t copy_Rows(db::Database& database, db::RecordSet& view, const std::vector<db::Bookmark>& rows) {
  // All rows are read before the first add, so that adding records can't disturb the walk through
  // the bookmarks. The price is that every selected row is held in memory at once.
  std::vector<std::vector<db::Value>> read;
  read.reserve(rows.size());
  const int n = view.field_count();
  for (const db::Bookmark& row : rows) {
    try {
      view.go_to(row);
    } catch (const db::DbError&) {
      // A row that can't be reached is left out and is missing from the returned number.
      continue;
    }
    std::vector<db::Value> values;
    values.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) values.push_back(view.value(i));
    read.push_back(std::move(values));
  }
  // Stays -1 when the view has no ID field; the copies are then added without their originals.
  int id_field = -1;
  for (int i = 0; i < n; ++i)
    if (is_id(view.field(i).name)) id_field = i;
  // One transaction covers all rows, so an error that leaves this function stores none of the
  // copies.
  db::Transaction transaction(database);
  std::int64_t added = 0;
  for (const auto& values : read) {
    view.add_new();
    for (int i = 0; i < n; ++i) {
      if (is_id(view.field(i).name) || values[static_cast<std::size_t>(i)].is_null()) continue;
      // A value the field refuses is skipped, and the rest of the record is still added.
      try {
        view.set_value(i, values[static_cast<std::size_t>(i)]);
      } catch (const db::DbError&) {
      }
    }
    view.update();
    // The copy keeps the mail's original too.
    if (id_field >= 0 && values[static_cast<std::size_t>(id_field)].kind() == db::Value::Kind::Integer) {
      db::Connection& c = *database.connection();
      // Has to follow update(), since last_modified() then names the new record. The old ID is the
      // source and the new row the target, both on the connection whose transaction is open, so
      // record and original are stored together.
      db::copy_StoredOriginal(c, values[static_cast<std::size_t>(id_field)].integer(), c, view.last_modified().row_id);
    }
    ++added;
  }
  transaction.commit();
  return added;
}

}  // namespace kel::records
