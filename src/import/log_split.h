#pragma once
// split_LogText: one mail text through the cut, the failure reports, the duplicate check and the
// record store.
//
// Each failure (met in the cut, or an engine refusal in the check or the store) is put to the
// person as a Yes/No question (failure_Report). Yes goes on; No sets stopFlag, so the mail is not
// stored and the run ends after this file. After any failure the result is -1, even when the mail
// was stored in the end.

#include <cstdint>
#include <string_view>

#include "core/user_interface.h"
#include "db/original_table.h"
#include "db/record_set.h"
#include "import/duplicate_index.h"
#include "import/import_failures.h"
#include "import/import_format.h"
#include "import/log_cut.h"

namespace kel::originals {
class OriginalKeeper;
}

namespace kel {

// Asks the failure question; the answer No sets stopFlag.
void report_ImportFailure(UserInterface& ui, const ImportFailure& failure, std::int64_t sequence);

// Engine errors that would come again for every following mail (a full disk, an I/O error, a file
// that may not be written, is damaged or is held locked by another program): the run ends at once
// instead of asking once per mail. store_LogCut throws them on.
bool ends_ImportRun(int error_number);

// The part of split_LogText after the cut: the cut's failures are reported in order, then the
// duplicate check and the store. Same results as split_LogText. With a `keeper`, a stored mail's
// original (`packed` by OriginalPacker) is kept beside its record, in the same transaction; when
// that fails the record is taken back and the failure reported (result -1, the file stays). With
// `duplicates` (the run's, over `logSet`) the check remembers the dates of many mails and is told
// of each mail stored.
int store_LogCut(db::RecordSet& logSet, const RuleTable& rules, const MailCut& cut, std::int64_t sequence,
                 std::int16_t formatno, UserInterface& ui, originals::OriginalKeeper* keeper = nullptr,
                 const db::StoredOriginal* packed = nullptr, DuplicateIndex* duplicates = nullptr);
// The same, the cut's values moved into the record (for a caller that does not try again).
int store_LogCut(db::RecordSet& logSet, const RuleTable& rules, MailCut&& cut, std::int64_t sequence,
                 std::int16_t formatno, UserInterface& ui, originals::OriginalKeeper* keeper = nullptr,
                 const db::StoredOriginal* packed = nullptr, DuplicateIndex* duplicates = nullptr);

// 1 stored, 0 not stored (duplicate, or stop requested), -1 a failure was reported. `sequence` is
// the 0-based number of the file in the run (shown in failure reports); `formatno` the format's id.
int split_LogText(db::RecordSet& logSet, const RuleTable& rules, std::u16string_view text, std::int64_t sequence,
                  std::int16_t formatno, UserInterface& ui);

}  // namespace kel
