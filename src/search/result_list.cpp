/*
 * Turns the records of a view into one text, or into nullopt when there is nothing to show.
 * run_ResultList opens a list set from the base set, asks before a long list and starts and ends
 * the progress display; build_ResultList walks the records in between and reports positions only.
 * The layout comes from choose_ListRows once, before the walk. The shared stopFlag is polled
 * between records, so a stop still yields the text built so far.
 */
#include "search/result_list.h"

#include <limits>

#include "db/db_error.h"

namespace kel::search {
namespace {

constexpr int kListRows = 7;

// Caps at the top only: 3,000,000,000 becomes 2,147,483,647, while negative values pass through
// the cast.
std::int32_t clamp32(std::int64_t n) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::vector<ListRow> choose_ListRows(const DisplayConfig& config) {
  std::vector<ListRow> rows;
  for (int r = 0; r < kListRows; ++r) {
    const FieldRow& f = config.fieldRows[static_cast<std::size_t>(r)];
    if (f.showLabel != 0 || f.showValue != 0) rows.push_back({r, f.order + 1});
  }
  for (std::size_t j = 0; j + 1 < rows.size(); ++j) {
    for (std::size_t k = j + 1; k < rows.size(); ++k) {
      // Swapping at a distance is what reorders equal keys: rows 0, 1, 2 with keys 2, 2, 1 come
      // out as 2, 1, 0.
      if (rows[k].key < rows[j].key) std::swap(rows[j], rows[k]);
    }
  }
  return rows;
}

std::u16string build_ResultList(ProgressBar& frm, db::RecordSet& list, const DisplayConfig& config,
                                std::int64_t* records) {
  stopFlag.store(0);
  const std::u16string& separator = config.fieldRows[kSeparatorRow].label;
  struct Written {
    const FieldRow* row;
    int field;  // -1: the table has no such field (nothing is written after the label)
  };
  std::vector<Written> written;
  for (const ListRow& r : choose_ListRows(config)) {
    const FieldRow& f = config.fieldRows[static_cast<std::size_t>(r.row)];
    if (f.fieldName.empty() || r.key <= 0) continue;
    // Looked up once per field, not per record. A -1 is kept here and raises an error only when a
    // record is written with showValue on, so an empty list or a label-only row passes.
    written.push_back({&f, list.field_index(f.fieldName)});
  }
  std::u16string text;
  std::int64_t done = 0;
  if (list.record_count() > 0) list.move_first();
  while (list.has_current()) {
    frm.dsp_ProgressBar(clamp32(list.absolute_position()), 0);
    text += separator;
    text += u"\r\n";
    for (const Written& w : written) {
      if (w.row->showLabel != 0) text += w.row->label;
      if (w.row->showValue != 0) {
        if (w.field < 0) db::throw_error(db::err::kItemNotFound, w.row->fieldName);
        text += list.value(w.field).to_text();
      }
      text += u"\r\n";
    }
    ++done;
    list.move_next();
    // Tested after the record is complete and counted, so at least one record is written even if
    // the stop came early.
    if (stopFlag.load() != 0) {
      stopFlag.store(0);
      break;
    }
  }
  text += separator;
  if (records != nullptr) *records = done;
  return text;
}

std::u16string list_Question(std::int64_t n) {
  const std::string digits = std::to_string(n);
  return u"検索結果が " + std::u16string(digits.begin(), digits.end()) + u" あります。表示しますか。";
}

std::optional<std::u16string> run_ResultList(UserInterface& ui, ProgressBar& frm, db::RecordSet& baseSet,
                                             const DisplayConfig& config) {
  try {
    baseSet.requery();
    db::RecordSet list = baseSet.open_record_set();
    if (list.record_count() == 0) return std::nullopt;
    list.move_last();
    list.move_first();
    const std::int64_t n = list.record_count();
    // Exactly 100 records pass without a question, 101 ask. Answering No returns before the
    // progress display has started, so nothing needs ending.
    if (n > kListQuestionThreshold && ui.question(list_Question(n), Answer::Yes) == Answer::No) return std::nullopt;
    frm.dsp_ProgressBar(ProgressBar::kStart, clamp32(n));
    std::u16string text;
    try {
      text = build_ResultList(frm, list, config);
    } catch (...) {
      // Ends the progress display for any exception, then rethrows: a DbError reaches the message
      // below, other types leave the function.
      frm.dsp_ProgressBar(ProgressBar::kEnd, 0);
      throw;
    }
    frm.dsp_ProgressBar(ProgressBar::kEnd, 0);
    return text;
  } catch (const db::DbError& error) {
    ui.message(error.description(), MessageIcon::Exclamation);
    return std::nullopt;
  }
}

}  // namespace kel::search
