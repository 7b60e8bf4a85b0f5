/*
 * Takes the cut of one mail to a stored record. The cut's failures are reported first, then the
 * duplicate check runs, and only a mail that passes it is added, gets its original kept and is
 * noted in the duplicate index. Both store_LogCut overloads and split_LogText end in store_cut,
 * which turns engine errors into questions, except those that end the run, which it throws on to
 * the caller.
 */
#include "import/log_split.h"

#include "core/progress.h"
#include "db/db_error.h"
#include "import/mail_store.h"
#include "originals/kept_original.h"

namespace kel {

void report_ImportFailure(UserInterface& ui, const ImportFailure& failure, std::int64_t sequence) {
  // No only raises the flag; store_cut still asks about the mail's remaining failures.
  if (ui.question(failure_Report(failure, sequence), Answer::Yes) == Answer::No) stopFlag = 1;
}

bool ends_ImportRun(int error_number) {
  // A number not listed here, such as kCriteriaSyntax, concerns one mail only and lets the run go
  // on.
  switch (error_number) {
    case db::err::kDiskFull:
    case db::err::kReadOnly:
    case db::err::kCorrupt:
    case db::err::kNotADatabase:
    case db::err::kCannotOpen:
    case db::err::kObjectClosed:
      return true;
    default:
      return false;
  }
}

namespace {

ImportFailure engine_Failure(const db::DbError& e) {
  ImportFailure f;
  f.number = e.number();
  f.description = e.description();
  return f;  // row 10: no field name, no value
}

// Keeps the original of the record just added; should that fail, the record goes again, so that no
// record lacks the original its run promised.
void keep_original(db::RecordSet& logSet, originals::OriginalKeeper& keeper, const db::StoredOriginal& packed) {
  const db::Bookmark added = logSet.last_modified();
  try {
    keeper.keep_packed(added.row_id, packed);
  } catch (const db::DbError& e) {
    // After a run-ending error the record is left alone, since the caller rolls back the whole
    // open batch.
    if (!ends_ImportRun(e.number())) {
      try {
        logSet.go_to(added);
        logSet.delete_current();
      } catch (const db::DbError&) {
      }
    }
    // Passes on the keeper's error, even when taking the record back failed too.
    throw;
  }
}

}  // namespace

int split_LogText(db::RecordSet& logSet, const RuleTable& rules, std::u16string_view text, std::int64_t sequence,
                  std::int16_t formatno, UserInterface& ui) {
  return store_LogCut(logSet, rules, cut_LogText(rules, text), sequence, formatno, ui);
}

namespace {

// With `values` (the cut's own, to be moved into the record) the cut's values are not copied.
int store_cut(db::RecordSet& logSet, const RuleTable& rules, const MailCut& cut, FieldValues* values,
              std::int64_t sequence, std::int16_t formatno, UserInterface& ui, originals::OriginalKeeper* keeper,
              const db::StoredOriginal* packed, DuplicateIndex* duplicates) {
  bool failed = false;
  for (const ImportFailure& f : cut.failures) {
    report_ImportFailure(ui, f, sequence);
    failed = true;
  }

  int result = 0;
  bool checking = true;
  try {
    // `checking` stays true until the check has returned, so the handler can tell a refused date
    // criterion from an error of the store.
    if (check_Duplicate(logSet, cut.criteria, duplicates) == 1) {
      checking = false;
      result = values ? add_LogRecord(logSet, rules, formatno, std::move(*values))
                      : add_LogRecord(logSet, rules, formatno, cut.values);
      if (result == 1 && keeper != nullptr && packed != nullptr) keep_original(logSet, *keeper, *packed);
      // Comes after keep_original, whose throw skips it, so a record taken back is not noted as
      // stored.
      if (result == 1 && duplicates != nullptr) duplicates->note_Stored(logSet);
    }
  } catch (const db::DbError& e) {
    if (ends_ImportRun(e.number())) throw;
    ImportFailure f = engine_Failure(e);
    if (checking && e.number() == db::err::kCriteriaSyntax) {
      f.date_criterion = true;
      f.value = cut.criteria[MailCriteria::kDate];
    }
    report_ImportFailure(ui, f, sequence);
    failed = true;
    result = 0;
  }
  // A mail with one cut failure that was then added has result 1 but returns -1.
  return failed ? -1 : result;
}

}  // namespace

int store_LogCut(db::RecordSet& logSet, const RuleTable& rules, const MailCut& cut, std::int64_t sequence,
                 std::int16_t formatno, UserInterface& ui, originals::OriginalKeeper* keeper,
                 const db::StoredOriginal* packed, DuplicateIndex* duplicates) {
  return store_cut(logSet, rules, cut, nullptr, sequence, formatno, ui, keeper, packed, duplicates);
}

int store_LogCut(db::RecordSet& logSet, const RuleTable& rules, MailCut&& cut, std::int64_t sequence,
                 std::int16_t formatno, UserInterface& ui, originals::OriginalKeeper* keeper,
                 const db::StoredOriginal* packed, DuplicateIndex* duplicates) {
  // Only the values are given up; the criteria stay intact for a failure report.
  return store_cut(logSet, rules, cut, &cut.values, sequence, formatno, ui, keeper, packed, duplicates);
}

}  // namespace kel
