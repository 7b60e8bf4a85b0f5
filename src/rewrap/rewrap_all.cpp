/*
 * Walks a record set, passes each body through mojisuu_henkan_sub and stores those that change,
 * one transaction per batch. RewrapRun keeps the IDs already written, which lets a repeated
 * command skip them. A complete walk ends with finish(); a stopped one leaves the run open to be
 * resumed.
 */
#include "rewrap/rewrap_all.h"

#include <optional>
#include <string>

#include "rewrap/rewrap_run.h"
#include "text/rewrap.h"

namespace kel {

namespace {

std::u16string decimal(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

std::u16string rewrapAll_Question(std::int64_t count, std::int16_t width) {
  return decimal(count) + u" 件のデータを " + decimal(width) + u" で改行します。よろしいですか？";
}

BulkRewrapCounts rewrap_Bodies(db::Database& database, db::RecordSet& working, std::int16_t width, std::int16_t csw,
                               const std::function<bool(std::int64_t)>& progress, std::int64_t batch) {
  BulkRewrapCounts counts;
  const int body = working.field_index(u"内容");
  if (body < 0) return counts;
  const int id_field = working.field_index(u"ID");
  RewrapRun run = RewrapRun::open(database, width, csw);
  counts.resumed = static_cast<std::int64_t>(run.resumed());
  // Holds the open batch; empty between a commit and the next record.
  std::optional<db::Transaction> transaction;
  std::int64_t in_batch = 0;
  for (working.move_first(); !working.eof(); working.move_next()) {
    if (!transaction) transaction.emplace(database);
    const bool has_id = id_field >= 0;
    const std::int64_t id = has_id ? working.value(id_field).integer() : 0;
    const db::Value value = working.value(body);
    if (!value.is_null() && !(has_id && run.is_Done(id))) {
      const std::u16string text = value.to_text();
      std::u16string wrapped = mojisuu_henkan_sub(text, width, csw);
      if (wrapped != text) {
        working.edit();
        working.set_value(body, db::Value(std::move(wrapped)));
        working.update();
        // Without the mark a resumed run would wrap this body a second time. Unchanged bodies need
        // none, as wrapping them again changes nothing.
        if (has_id) run.mark_Done(id);  // with the new body, in its transaction
        ++counts.changed;
      }
    }
    ++counts.done;
    // Counts records walked, not bodies written.
    if (++in_batch >= batch) {
      transaction->commit();
      transaction.reset();
      in_batch = 0;
    }
    if (progress && !progress(counts.done)) {
      counts.stopped = true;
      break;
    }
  }
  if (!counts.stopped) {
    // finish() belongs in a transaction too. When the last record filled its batch, as with 2000
    // records in batches of 1000, none is open and one is started here.
    if (!transaction) transaction.emplace(database);
    run.finish();
  }
  if (transaction) transaction->commit();
  return counts;
}

}  // namespace kel
