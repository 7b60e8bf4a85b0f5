#pragma once
// The duplicate check and the record store of the import, over a table-type record set on "ログ"
// whose current index is "日時".
//
// check_Duplicate: a mail is a duplicate exactly when a stored mail has the same date and time to
// the second and equal values (exact, character by character) in every one of subject (件名),
// sender (差出人) and recipient (宛先) that the new mail has; empty criteria are not compared and
// empty (null) stored fields match anything. A mail without a date text is looked up among the
// stored mails without a date, which must have exactly its subject, sender and recipient (null
// counts as empty there), so that importing it twice stores it once while an undated mail with
// empty fields does not swallow every other undated mail.
//
// add_LogRecord: appends one record from the cut values. Rows naming the same field are joined in
// row order; a value for a fixed-size text field is cut to the field's size counted in Shift JIS
// bytes (a double-byte character that would straddle the limit is left out whole). "formatno" is
// set to the format number. With stopFlag set the record is abandoned.
//
// Both throw db::DbError when the engine refuses an operation (err::kCriteriaSyntax, 3077, when
// the date text is refused as key); add_LogRecord leaves no pending record behind in that case.

#include <cstdint>
#include <string>
#include <string_view>

#include "db/record_set.h"
#include "import/duplicate_index.h"
#include "import/import_format.h"
#include "import/log_cut.h"

namespace kel {

// 1 when no stored mail matches (the mail is new), 0 when one does. With an `index` (one per run
// over this record set, told of every mail the run stores) a date of many mails is looked up in
// memory instead of walked: the same answers in linear time.
int check_Duplicate(db::RecordSet& logSet, const MailCriteria& criteria, DuplicateIndex* index = nullptr);

// 1 when the record was saved, 0 when it was abandoned because stopFlag is set.
int add_LogRecord(db::RecordSet& logSet, const RuleTable& rules, std::int16_t formatno, const FieldValues& values);
// The same, the values moved into the record (they are left empty or as they were).
int add_LogRecord(db::RecordSet& logSet, const RuleTable& rules, std::int16_t formatno, FieldValues&& values);

// The text cut to at most `max_bytes` bytes of its Shift JIS form, whole characters only.
std::u16string cut_ToByteLength(std::u16string_view text, std::size_t max_bytes);

}  // namespace kel
