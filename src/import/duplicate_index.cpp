#include "import/duplicate_index.h"

#include <functional>
#include <string_view>

#include "db/db_error.h"
#include "import/import_format.h"

namespace kel {
namespace {

// The text a stored field is compared as.
std::u16string compared_text(const db::Value& stored) {
  return stored.kind() == db::Value::Kind::Text ? stored.text() : stored.to_text();
}

// A dated mail: the stored field equals the criterion, or is null (which never counts as
// different); an empty criterion is not compared.
bool field_matches(const db::Value& stored, const std::u16string& criterion) {
  if (criterion.empty() || stored.is_null()) return true;
  if (stored.kind() == db::Value::Kind::Text) return stored.text() == criterion;
  return stored.to_text() == criterion;
}

// A mail without a date: the stored field equals the criterion exactly (null counts as empty).
bool field_equals(const db::Value& stored, const std::u16string& criterion) {
  if (stored.is_null()) return criterion.empty();
  if (stored.kind() == db::Value::Kind::Text) return stored.text() == criterion;
  return stored.to_text() == criterion;
}

std::uint64_t mix(std::uint64_t x) {  // splitmix64's finaliser
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

constexpr std::uint64_t kNullHash = 0x6e756c6c6e756c6cULL;

// The key hash of three field states (nullptr: null) over the fields of `keyed`.
std::uint64_t key_hash(int keyed, const std::u16string* const (&states)[3]) {
  std::uint64_t h = 0x9e3779b97f4a7c15ULL;
  for (int f = 0; f < 3; ++f) {
    if ((keyed & (1 << f)) == 0) continue;
    const std::uint64_t v =
        states[f] == nullptr ? kNullHash : std::hash<std::u16string_view>{}(std::u16string_view(*states[f]));
    h = mix(h ^ (v + static_cast<std::uint64_t>(f + 1) * 0x632be59bd9b4e019ULL));
  }
  return h;
}

}  // namespace

DuplicateFields duplicate_Fields(const db::RecordSet& logSet) {
  auto field_of = [&](std::u16string_view name) {
    const int index = logSet.field_index(name);
    if (index < 0) db::throw_error(db::err::kItemNotFound, name);
    return index;
  };
  DuplicateFields fields;
  fields.date = field_of(kFieldDate);
  fields.subject = field_of(kFieldSubject);
  fields.sender = field_of(kFieldSender);
  fields.recipient = field_of(kFieldRecipient);
  return fields;
}

bool same_MailDate(const db::Value& stored, const std::optional<db::DateTime>& date) {
  if (!date) return stored.is_null();
  return stored.kind() == db::Value::Kind::Date && stored.date() == *date;
}

bool matches_Probe(const db::RecordSet& logSet, const DuplicateFields& fields, const DuplicateProbe& probe) {
  const auto matches = probe.date ? field_matches : field_equals;
  return matches(logSet.value(fields.subject), probe.subject) && matches(logSet.value(fields.sender), probe.sender) &&
         matches(logSet.value(fields.recipient), probe.recipient);
}

namespace {

// The fields a probe's table keys: those with a criterion (mails without a date: all three).
int keyed_fields(const DuplicateProbe& probe, int exact) {
  if (!probe.date) return exact;
  return (probe.subject.empty() ? 0 : 1) | (probe.sender.empty() ? 0 : 2) | (probe.recipient.empty() ? 0 : 4);
}

}  // namespace

void DuplicateIndex::check_outside(db::RecordSet& logSet) {
  const std::int64_t version = logSet.outside_commits();
  if (outside_version_ && *outside_version_ != version) forget();
  outside_version_ = version;
}

std::optional<int> DuplicateIndex::answer(db::RecordSet& logSet, const DuplicateFields& fields,
                                          const DuplicateProbe& probe) {
  const int keyed = keyed_fields(probe, kExact);
  const TableKey key{probe.date.has_value(), probe.date.value_or(db::DateTime{}), keyed};
  if (tables_.find(key) == tables_.end()) return std::nullopt;
  check_outside(logSet);
  const auto it = tables_.find(key);
  if (it == tables_.end()) return std::nullopt;
  Table& table = it->second;
  table.last_use = ++uses_;

  const std::u16string* criteria[3] = {&probe.subject, &probe.sender, &probe.recipient};
  std::optional<std::int64_t> hit;
  if (keyed == kExact) {
    const auto found = table.rows.find(key_hash(7, criteria));
    if (found != table.rows.end()) hit = found->second;
  } else {
    // A stored mail matches when each keyed field is null or equal: try each pattern of nulls
    // over the keyed fields that some mail of the date has.
    for (int nulls = 0; nulls < 8 && !hit; ++nulls) {
      if ((nulls & ~keyed) != 0 || (table.null_patterns & (1u << nulls)) == 0) continue;
      const std::u16string* states[3];
      for (int f = 0; f < 3; ++f) states[f] = (nulls & (1 << f)) != 0 ? nullptr : criteria[f];
      const auto found = table.rows.find(key_hash(keyed, states));
      if (found != table.rows.end()) hit = found->second;
    }
  }
  if (!hit) return 1;

  // Confirm the hit on the mail itself; a mail gone or changed since means stale memory.
  bool confirmed = false;
  try {
    logSet.go_to(db::Bookmark{*hit, -1});
    confirmed = same_MailDate(logSet.value(fields.date), probe.date) && matches_Probe(logSet, fields, probe);
  } catch (const db::DbError& e) {
    if (e.number() != db::err::kRecordDeleted) throw;
  }
  if (confirmed) return 0;
  entries_ -= table.rows.size();
  tables_.erase(it);
  logSet.seek_equal(probe.date ? db::Value(*probe.date) : db::Value());  // back where the walk starts
  return std::nullopt;
}

void DuplicateIndex::add_row(Table& table, int keyed, const db::RecordSet& logSet, const DuplicateFields& fields) {
  const db::Value values[3] = {logSet.value(fields.subject), logSet.value(fields.sender),
                               logSet.value(fields.recipient)};
  std::u16string texts[3];
  const std::u16string* states[3];
  int nulls = 0;
  for (int f = 0; f < 3; ++f) {
    if (values[f].is_null() && keyed != kExact) {
      states[f] = nullptr;
      if ((keyed & (1 << f)) != 0) nulls |= 1 << f;
    } else {
      texts[f] = compared_text(values[f]);  // null reads as "" here
      states[f] = &texts[f];
    }
  }
  const std::uint64_t hash = key_hash(keyed == kExact ? 7 : keyed, states);
  if (table.rows.emplace(hash, logSet.bookmark().row_id).second) ++entries_;
  table.null_patterns |= static_cast<std::uint8_t>(1u << nulls);
}

void DuplicateIndex::remember(db::RecordSet& logSet, const DuplicateFields& fields, const DuplicateProbe& probe) {
  check_outside(logSet);
  const int keyed = keyed_fields(probe, kExact);
  const TableKey key{probe.date.has_value(), probe.date.value_or(db::DateTime{}), keyed};
  if (auto old = tables_.find(key); old != tables_.end()) {
    entries_ -= old->second.rows.size();
    tables_.erase(old);
  }
  Table table;
  // The walk of check_Duplicate: the first mail of the key, then on while the date is the same.
  logSet.seek_equal(probe.date ? db::Value(*probe.date) : db::Value());
  if (!logSet.no_match()) {
    add_row(table, keyed, logSet, fields);
    for (logSet.move_next(); !logSet.eof() && logSet.has_current(); logSet.move_next()) {
      if (!same_MailDate(logSet.value(fields.date), probe.date)) break;
      add_row(table, keyed, logSet, fields);
    }
  }
  table.last_use = ++uses_;
  tables_.emplace(key, std::move(table));
  limit_memory(key);
}

void DuplicateIndex::note_Stored(db::RecordSet& logSet) {
  if (tables_.empty()) return;
  const db::Bookmark stored = logSet.last_modified();
  if (!stored.valid()) return;
  try {
    const DuplicateFields fields = duplicate_Fields(logSet);
    logSet.go_to(stored);
    const db::Value date = logSet.value(fields.date);
    // A date the walk would not see as a date belongs to no walk of a date.
    if (!date.is_null() && date.kind() != db::Value::Kind::Date) return;
    const bool dated = !date.is_null();
    const db::DateTime when = dated ? date.date() : db::DateTime{};
    for (int keyed = 0; keyed <= kExact; ++keyed) {
      if (dated == (keyed == kExact)) continue;
      const auto it = tables_.find(TableKey{dated, when, keyed});
      if (it != tables_.end()) add_row(it->second, keyed, logSet, fields);
    }
  } catch (const db::DbError&) {
    forget();  // the mail could not be read back: remember nothing rather than miss it
  }
  limit_memory(TableKey{});
}

void DuplicateIndex::limit_memory(const TableKey& keep) {
  while (entries_ > max_entries_ && tables_.size() > 1) {
    auto oldest = tables_.end();
    for (auto it = tables_.begin(); it != tables_.end(); ++it) {
      if (it->first == keep) continue;
      if (oldest == tables_.end() || it->second.last_use < oldest->second.last_use) oldest = it;
    }
    if (oldest == tables_.end()) break;
    entries_ -= oldest->second.rows.size();
    tables_.erase(oldest);
  }
}

void DuplicateIndex::forget() {
  tables_.clear();
  entries_ = 0;
}

}  // namespace kel
