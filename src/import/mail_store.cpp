#include "import/mail_store.h"

#include "core/progress.h"
#include "db/date_time.h"
#include "db/db_error.h"
#include "jcode/cp932.h"

namespace kel {
namespace {

int field_of(const db::RecordSet& set, std::u16string_view name) {
  const int index = set.field_index(name);
  if (index < 0) db::throw_error(db::err::kItemNotFound, name);
  return index;
}

}  // namespace

int check_Duplicate(db::RecordSet& logSet, const MailCriteria& criteria, DuplicateIndex* index) {
  const std::u16string& date_text = criteria[MailCriteria::kDate];
  const DuplicateFields fields = duplicate_Fields(logSet);

  // Each criterion as add_LogRecord would store it: a text longer than its field is compared cut
  // to the field's size, as the stored value was cut.
  auto as_stored = [&](int field, std::u16string_view criterion) {
    const db::FieldInfo& info = logSet.field(field);
    if (info.type == db::FieldType::Text && info.size > 0)
      return cut_ToByteLength(criterion, static_cast<std::size_t>(info.size));
    return std::u16string(criterion);
  };
  DuplicateProbe probe;
  probe.subject = as_stored(fields.subject, criteria[MailCriteria::kSubject]);
  probe.sender = as_stored(fields.sender, criteria[MailCriteria::kSender]);
  probe.recipient = as_stored(fields.recipient, criteria[MailCriteria::kRecipient]);

  if (date_text.empty()) {
    logSet.seek_equal(db::Value());
  } else {
    logSet.seek_equal(db::Value(date_text));  // refuses a text that is no date (3077)
    probe.date = db::parse_date_text(date_text);
  }
  if (logSet.no_match()) return 1;
  // A date text that a text field keeps as it is (no date to the check) walks its key alone.
  if (!date_text.empty() && !probe.date) index = nullptr;
  if (index != nullptr) {
    if (const auto known = index->answer(logSet, fields, probe)) return *known;
  }
  for (int walked = 1;; ++walked) {
    if (matches_Probe(logSet, fields, probe)) return 0;
    if (index != nullptr && walked == DuplicateIndex::kWalkRows) {
      // A date of many mails: remembered, so that the next mails of it are not walked again.
      index->remember(logSet, fields, probe);
      if (const auto known = index->answer(logSet, fields, probe)) return *known;
      return check_Duplicate(logSet, criteria, nullptr);
    }
    logSet.move_next();
    if (logSet.eof() || !logSet.has_current()) return 1;
    if (!same_MailDate(logSet.value(fields.date), probe.date)) return 1;
  }
}

std::u16string cut_ToByteLength(std::u16string_view text, std::size_t max_bytes) {
  // A character counts for at most 2 bytes, so a text this short fits without looking at its
  // characters. Otherwise widths are added up: "abc日" with a limit of 4 reaches 3, the next
  // character would make 5, and "abc" is returned.
  if (text.size() * 2 <= max_bytes) return std::u16string(text);
  std::size_t bytes = 0;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const std::size_t width = cp932::is_double_byte(text[i]) ? 2 : 1;
    if (bytes + width > max_bytes) break;
    bytes += width;
  }
  return std::u16string(text.substr(0, i));
}

namespace {

// The values are copied, or, with `take`, moved into the record (a large body is not held twice
// while the engine stores it); `values` is not changed otherwise.
int add_record(db::RecordSet& logSet, const RuleTable& rules, std::int16_t formatno, FieldValues& values, bool take) {
  logSet.add_new();
  try {
    for (int i = 0; i < kRuleRows; ++i) {
      const std::u16string& name = rules[static_cast<std::size_t>(i)].name;
      std::u16string& value = values[static_cast<std::size_t>(i)];
      if (name.empty() || value.empty()) continue;
      const int field = field_of(logSet, name);
      const db::Value current = logSet.value(field);
      std::u16string content;
      if (!current.is_null()) {
        content = current.to_text();
        content += value;
      } else if (take) {
        content = std::move(value);
      } else {
        content = value;
      }
      const db::FieldInfo& info = logSet.field(field);
      if (info.type == db::FieldType::Text && info.size > 0) {
        content = cut_ToByteLength(content, static_cast<std::size_t>(info.size));
      }
      logSet.set_value(field, db::Value(std::move(content)));
    }
    logSet.set_value(field_of(logSet, kFieldFormatNo), db::Value(static_cast<std::int64_t>(formatno)));
    if (stopFlag.load() != 0) {
      logSet.cancel_update();
      return 0;
    }
    logSet.update();
    return 1;
  } catch (...) {
    if (logSet.edit_mode() != db::EditMode::None) logSet.cancel_update();
    throw;
  }
}

}  // namespace

int add_LogRecord(db::RecordSet& logSet, const RuleTable& rules, std::int16_t formatno, const FieldValues& values) {
  // Not taken: the values stay as they are.
  return add_record(logSet, rules, formatno, const_cast<FieldValues&>(values), false);
}

int add_LogRecord(db::RecordSet& logSet, const RuleTable& rules, std::int16_t formatno, FieldValues&& values) {
  return add_record(logSet, rules, formatno, values, true);
}

}  // namespace kel
