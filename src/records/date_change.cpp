/*
 * Rewrites the date field of a whole view from one typed answer. ask_DateChange confirms and reads
 * the answer, classify_DateAnswer normalises it and counts its slashes to see which part it
 * replaces, and run_DateChange walks a work set, building each new text with new_DateText and
 * parsing it before it writes. Writes are grouped into transactions of kBatchSize. An exception
 * rolls back the open transaction alone, so batches committed before it stay.
 */
#include "records/date_change.h"

#include <algorithm>

#include "core/progress.h"
#include "db/date_time.h"
#include "db/db_error.h"
#include "jcode/wide_digits.h"
#include "records/record_editing.h"

namespace kel::records {

namespace {

constexpr std::u16string_view kDateField = u"日時";

std::u16string decimal(std::int64_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// Caps a count at INT32_MAX for the 32-bit progress bar. Only the upper end is checked, as the
// counts passed in are not negative.
std::int32_t clamp32(std::int64_t n) { return static_cast<std::int32_t>(std::min<std::int64_t>(n, INT32_MAX)); }

// The digits, slashes, colons and spaces an input method types in full width, as half-width ones.
std::u16string with_HalfWidthSigns(std::u16string text) {
  for (char16_t& c : text) {
    if (const int digit = digit_Value(c); digit >= 0) {
      c = static_cast<char16_t>(u'0' + digit);
    } else if (c == u'／') {
      c = u'/';
    } else if (c == u'：') {
      c = u':';
    } else if (c == u'\u3000') {
      c = u' ';
    }
  }
  return text;
}

// A two-digit year at the start of an answer ("99", "05/3"), read as the legacy engine read it.
std::u16string with_FullYear(std::u16string text) {
  // Without a slash find gives npos and the whole text counts as the year. "99" gives 2 and is
  // completed; "1999/03" gives 4 and is left alone.
  const std::size_t end = std::min(text.find(u'/'), text.size());
  const bool two_digits =
      end == 2 && std::all_of(text.begin(), text.begin() + 2, [](char16_t c) { return c >= u'0' && c <= u'9'; });
  if (!two_digits) return text;
  const int year = (text[0] - u'0') * 10 + (text[1] - u'0');
  return (year < 30 ? u"20" : u"19") + text;
}

}  // namespace

std::u16string date_change_question(std::int64_t n) { return decimal(n) + u"件　日付を変更してもよろしいですか？"; }

std::u16string dates_unchanged_message(std::int64_t n) {
  return decimal(n) + u" 件のデータは日付にならないため変更されませんでした。";
}

std::optional<DateAnswer> classify_DateAnswer(std::u16string_view answer) {
  if (answer.empty()) return std::nullopt;
  DateAnswer result;
  result.text = with_HalfWidthSigns(std::u16string(answer));
  // Has to come before the slashes are counted: "1999/03/" becomes "1999/03" and is a year and
  // month, not a whole date.
  if (result.text.back() == u'/') result.text.pop_back();
  // Runs after the width conversion because the two-digit test accepts ASCII digits only. "05/3"
  // becomes "2005/3".
  result.text = with_FullYear(std::move(result.text));
  const auto slashes = std::count(result.text.begin(), result.text.end(), u'/');
  result.part = slashes == 0 ? DatePart::Year : slashes == 1 ? DatePart::YearMonth : DatePart::Whole;
  return result;
}

std::optional<std::u16string> new_DateText(const DateAnswer& answer, std::u16string_view stored) {
  if (answer.part == DatePart::Whole) return answer.text;
  const std::size_t first = stored.find(u'/');
  if (first == std::u16string_view::npos) return std::nullopt;
  // The kept part starts with its slash: answer "2001" on stored "1999/03/01 10:00" gives
  // "2001/03/01 10:00".
  if (answer.part == DatePart::Year) return answer.text + std::u16string(stored.substr(first));
  const std::size_t second = stored.find(u'/', first + 1);
  if (second == std::u16string_view::npos) return std::nullopt;
  // Here the second slash starts the kept part: "2001/5" on "1999/03/01 10:00" gives "2001/5/01
  // 10:00".
  return answer.text + std::u16string(stored.substr(second));
}

std::optional<DateAnswer> ask_DateChange(UserInterface& ui, std::int64_t view_count) {
  if (view_count <= 0) return std::nullopt;
  if (ui.question(date_change_question(view_count), Answer::No) != Answer::Yes) return std::nullopt;
  const std::optional<std::u16string> answer = ui.input(std::u16string(kDatePrompt), u"", u"");
  if (!answer) return std::nullopt;
  return classify_DateAnswer(*answer);
}

DateChangeResult run_DateChange(db::Database& database, db::RecordSet& base, const DateAnswer& answer,
                                ProgressBar* progress) {
  DateChangeResult result;
  base.requery();
  db::RecordSet work = base.open_record_set();
  const int field = work.field_index(kDateField);
  if (field < 0) db::throw_error(db::err::kItemNotFound, kDateField);
  work.move_first();
  if (progress != nullptr) progress->dsp_ProgressBar(ProgressBar::kStart, clamp32(work.record_count()));
  std::int64_t done = 0;
  int pending = 0;
  // Also serves the last, partly filled batch after the loop, when there may be no open
  // transaction; hence the test.
  auto commit = [&] {
    if (database.in_transaction()) database.commit();
    pending = 0;
  };
  try {
    while (work.has_current()) {
      const db::Value stored = work.value(field);
      std::optional<std::u16string> text;
      if (!stored.is_null()) text = new_DateText(answer, stored.to_text());
      // Only a text that is a real date is written: the stored dates stay valid.
      std::optional<db::DateTime> date;
      // Answer "1999" on a stored 2000/02/29 gives "1999/02/29", which is no date, so the record
      // is left alone and counted as unchanged.
      if (text) date = db::parse_date_text(*text);
      if (date) {
        // A transaction is opened by the first write after a commit, so a stretch of unchanged
        // records opens none.
        if (!database.in_transaction()) database.begin_transaction();
        work.edit();
        work.set_value(field, db::Value(*date));
        work.update();
        ++result.changed;
        if (++pending >= kBatchSize) commit();
      } else {
        ++result.unchanged;
      }
      work.move_next();
      ++done;
      // Counts the records walked, changed or not, so that the bar reaches the total given at the
      // start.
      if (progress != nullptr) progress->dsp_ProgressBar(clamp32(done));
    }
    commit();
  } catch (...) {
    // The counts gathered so far are lost to the caller here, although batches already committed
    // remain in the database.
    if (database.in_transaction()) database.rollback();
    if (progress != nullptr) progress->dsp_ProgressBar(ProgressBar::kEnd);
    throw;
  }
  if (progress != nullptr) progress->dsp_ProgressBar(ProgressBar::kEnd);
  return result;
}

}  // namespace kel::records
