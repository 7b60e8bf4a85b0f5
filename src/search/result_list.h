#pragma once
// The result list: the records of the current view as one labelled text, as the display
// configuration lays them out (field rows 0..6, the separator line of row 7), records separated by
// the separator line, lines ended by CR LF.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/display_config.h"
#include "core/user_interface.h"
#include "db/record_set.h"
#include "core/progress.h"

namespace kel::search {

// A view of more records than this asks before the list is built.
inline constexpr std::int64_t kListQuestionThreshold = 100;

struct ListRow {
  int row = 0;  // index into DisplayConfig::fieldRows
  int key = 0;  // order + 1
  bool operator==(const ListRow&) const = default;
};

// The rows of 0..6 with a flag on, ordered by key with the exchange sort (rows with equal keys may
// change places).
std::vector<ListRow> choose_ListRows(const DisplayConfig& config);

// The text of the records of `list` from its first to its last: per record the separator line and
// CR LF, then each chosen row with a field name and a key above 0: its label (showLabel), its value
// (showValue; nothing for Null, dates in the general date form), CR LF. The separator line ends the
// text. Progress: dsp_ProgressBar(position of the record, 0) before each record; STOP (stopFlag,
// cleared at the start) ends the list after the record in hand. `records` counts the records done.
std::u16string build_ResultList(ProgressBar& frm, db::RecordSet& list, const DisplayConfig& config,
                                std::int64_t* records = nullptr);

// The question before a long list.
std::u16string list_Question(std::int64_t n);

// The 一覧表示 command without its window parts: re-queries the base set, opens the list set from
// it (filter and sort in force), asks when it holds more than 100 records, builds the text between
// dsp_ProgressBar (-3, n) and (-2, 0). nullopt when the view is empty or the answer was No.
// Database failures are shown with their description (nullopt).
std::optional<std::u16string> run_ResultList(UserInterface& ui, ProgressBar& frm, db::RecordSet& baseSet,
                                             const DisplayConfig& config);

}  // namespace kel::search
