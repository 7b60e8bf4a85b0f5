#pragma once
// The record commands of the browser, free of windows: a new empty record, deleting the current
// record, the selected rows or every record of the view, copying the current record and pasting
// it as a new one. Questions go through kel::UserInterface; long runs report through the
// progress protocol and write in batches (one transaction per batch, never one per record).
//
// Every write goes through the record sets of the db adapter, so that whatever the adapter keeps
// beside the table stays exact.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/user_interface.h"
#include "db/database.h"
#include "db/record_set.h"

namespace kel {
class ProgressBar;
}

namespace kel::records {

inline constexpr std::u16string_view kDeleteRecordQuestion = u"表示されているデータを削除してもよろしいですか？";
inline constexpr std::u16string_view kDeleteSelectedQuestion = u"選択されているデータを削除してもよろしいですか？";
inline constexpr std::u16string_view kDeletedClearQuestion = u"データが削除されました。検索条件をクリアーしますか？";
// decimal(n) + " 件のデータを削除してもよろしいですか？"
std::u16string delete_all_question(std::int64_t n);

// Records written per transaction by the long runs.
inline constexpr int kBatchSize = 2000;

// The copy buffer: (field name, value as text) per field position, and how many were filled.
struct CopyBuffer {
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  int filled = 0;
  bool copied = false;  // a copy has been made (paste is available from then on)
};

// New record: adds an empty record (ID and defaults by the engine) and makes it current.
void new_Record(db::RecordSet& view);

// Delete the current record after the question. Returns true when a record was deleted; the view
// is then on the next record, or on its last one when the deleted record was the last.
bool delete_CurrentRecord(UserInterface& ui, db::RecordSet& view);

// Delete the given rows of the view (bookmarks of the data sheet's selection) after the question.
// nullopt when declined, else the number of records deleted.
std::optional<std::int64_t> delete_SelectedRecords(UserInterface& ui, db::Database& database, db::RecordSet& view,
                                                   const std::vector<db::Bookmark>& rows);

// Delete all records of the view. `base` carries the filter and sort; it is re-queried and a work
// set is opened from it. nullopt when the view is empty or the question was declined (nothing
// changed), else the number of records deleted. The caller rebinds its view afterwards and asks
// kDeletedClearQuestion.
struct DeleteAllPlan {
  db::RecordSet work;
  std::int64_t count = 0;
};
std::optional<DeleteAllPlan> plan_DeleteAll(UserInterface& ui, db::RecordSet& base);
// Deletes in batches of `batch_size` with progress (-3 count, done, -2). It clears stopFlag when it
// starts; once STOP has set it, the run ends after the record being deleted: the batch being
// written is committed and the records not reached stay. Returns the number deleted (below
// plan.count when stopped).
std::int64_t run_DeleteAll(db::Database& database, DeleteAllPlan& plan, ProgressBar* progress,
                           int batch_size = kBatchSize);

// Copy the current record into the buffer (a Null field leaves an empty value; the name of an
// earlier copy stays in its pair). false, with the buffer as it was, when there is no current
// record.
bool copy_Record(const db::RecordSet& view, CopyBuffer& buffer);

// Paste: a new record with every non-empty pair except "ID" set by field name (a field the view
// lacks or whose type refuses the text is left empty); the view moves to its last record.
void paste_Record(db::RecordSet& view, const CopyBuffer& buffer);

// Copy rows (data sheet popup "コピー"): every field except "ID" of each row, read first, then
// added as new records in the same order, in one transaction. Returns the number added.
std::int64_t copy_Rows(db::Database& database, db::RecordSet& view, const std::vector<db::Bookmark>& rows);

}  // namespace kel::records
