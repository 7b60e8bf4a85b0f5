#pragma once
// "日付変更(&D)": every record of the view gets a new date from one answer. The answer replaces the
// year ("1999"), the year and month ("1999/03") or the whole date ("1999/03/01 10:00") of each
// stored date. A record whose new date would be impossible (29 February of a common year, month
// 13, letters) or whose date is empty keeps its date; their number is reported once at the end.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/user_interface.h"
#include "db/database.h"
#include "db/record_set.h"

namespace kel {
class ProgressBar;
}

namespace kel::records {

inline constexpr std::u16string_view kDatePrompt = u"日付の入力";
// decimal(n) + "件　日付を変更してもよろしいですか？"
std::u16string date_change_question(std::int64_t n);
// How many records kept their date because the answer gave no valid date for them.
std::u16string dates_unchanged_message(std::int64_t n);

enum class DatePart { Year, YearMonth, Whole };

struct DateAnswer {
  DatePart part = DatePart::Whole;
  std::u16string text;  // the answer without a final "/"
};

// Classifies an answer: full-width digits, slashes, colons and spaces are read as half-width
// ones, a final "/" is dropped and a two-digit year completed (00-29 are
// 2000-2029, 30-99 are 1930-1999), then no "/" is a year, one a year and month, two or more a
// whole date. nullopt for an empty answer.
std::optional<DateAnswer> classify_DateAnswer(std::u16string_view answer);

// The new date text of a record whose date reads `stored` (general date form): the answer
// followed by the part of `stored` from its first (year) or second (year and month) "/" on, or
// the answer alone. nullopt when `stored` has no such "/".
std::optional<std::u16string> new_DateText(const DateAnswer& answer, std::u16string_view stored);

// The questions: nullopt when the view is empty, a question is declined or the answer is empty.
std::optional<DateAnswer> ask_DateChange(UserInterface& ui, std::int64_t view_count);

struct DateChangeResult {
  std::int64_t changed = 0;
  std::int64_t unchanged = 0;  // refused: no valid date for the record, or no stored date
};

// Changes the dates of every record of a work set opened from `base` (re-queried, filter and sort
// in force), in batches, with progress (-3 total, done, -2). Does not look at stopFlag.
DateChangeResult run_DateChange(db::Database& database, db::RecordSet& base, const DateAnswer& answer,
                                ProgressBar* progress);

}  // namespace kel::records
