#include "import/record_transfer.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "app/program_home.h"
#include "core/progress.h"
#include "datafiles/layout_conversion.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/original_table.h"
#include "import/import_format.h"
#include "import/mail_store.h"
#include "jcode/ignore_case.h"
#include "jcode/utf8.h"

namespace kel {

namespace {

std::u16string decimal(std::int64_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

std::int32_t clamp32(std::size_t n) { return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX)); }

// One selected mail as read from the source.
struct SourceMail {
  db::Bookmark row;
  std::vector<std::u16string> texts;  // by source field position; Null reads as ""
  MailCriteria criteria;
};

bool read_mail(db::RecordSet& source, const db::Bookmark& row, SourceMail& mail) {
  try {
    source.go_to(row);
  } catch (const db::DbError&) {
    return false;  // no longer in the view
  }
  mail.row = source.bookmark();
  const int n = source.field_count();
  mail.texts.assign(static_cast<std::size_t>(n), std::u16string());
  mail.criteria = MailCriteria{};
  for (int i = 0; i < n; ++i) {
    std::u16string text = source.value(i).to_text();
    const std::u16string& name = source.field(i).name;
    if (equal_IgnoringCase(name, kFieldDate)) mail.criteria[MailCriteria::kDate] = text;
    if (equal_IgnoringCase(name, kFieldSubject)) mail.criteria[MailCriteria::kSubject] = text;
    if (equal_IgnoringCase(name, kFieldSender)) mail.criteria[MailCriteria::kSender] = text;
    if (equal_IgnoringCase(name, kFieldRecipient)) mail.criteria[MailCriteria::kRecipient] = text;
    mail.texts[static_cast<std::size_t>(i)] = std::move(text);
  }
  return true;
}

// Adds the mail to the target (its fields by name, except "ID"); a field the target lacks or
// whose type refuses the text stays empty. Throws when the engine refuses the new record.
void add_to_target(db::RecordSet& target, const db::RecordSet& source, const SourceMail& mail) {
  target.add_new();
  try {
    for (int i = 0; i < static_cast<int>(mail.texts.size()); ++i) {
      const std::u16string& name = source.field(i).name;
      const std::u16string& text = mail.texts[static_cast<std::size_t>(i)];
      if (text.empty() || equal_IgnoringCase(name, u"ID")) continue;
      const int field = target.field_index(name);
      if (field < 0) continue;
      try {
        target.set_value(field, db::Value(text));
      } catch (const db::DbError&) {
      }
    }
    target.update();
  } catch (...) {
    if (target.edit_mode() != db::EditMode::None) target.cancel_update();
    throw;
  }
}

// A failure of a whole file (locked, full, damaged, read-only) rather than of one mail's values:
// every later mail would fail alike, so the move stops and says why.
bool is_file_failure(int number) {
  switch (number) {
    case db::err::kDiskFull:
    case db::err::kCannotOpen:
    case db::err::kReadOnly:
    case db::err::kCorrupt:
    case db::err::kNotADatabase:
    case db::err::kObjectClosed:
      return true;
    default:
      return false;
  }
}

// Copies that a move has stored in the target while the source may still hold their mails: the
// target's ids, committed with the copies and cleared once the source has let the mails go. A move
// stopped in between (a kill, a failure) finds them when it runs again.
constexpr const char* kPendingCopiesTable = "kel_move_pending";

std::unordered_set<std::int64_t> pending_copies(db::Database& target_db) {
  std::unordered_set<std::int64_t> ids;
  if (!target_db.has_table(utf8::to_utf16(kPendingCopiesTable))) return ids;
  db::Statement s = target_db.connection()->prepare(std::string("SELECT id FROM ") + kPendingCopiesTable);
  while (s.step()) ids.insert(s.column_int64(0));
  return ids;
}

// Notes the record just added to the target as a pending copy (in the target's open transaction).
std::int64_t note_pending_copy(db::Database& target_db) {
  db::Connection& c = *target_db.connection();
  c.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kPendingCopiesTable + " (id INTEGER PRIMARY KEY)");
  std::int64_t id = 0;
  {
    db::Statement last = c.prepare("SELECT last_insert_rowid()");
    if (last.step()) id = last.column_int64(0);
  }
  db::Statement s = c.prepare(std::string("INSERT OR IGNORE INTO ") + kPendingCopiesTable + " (id) VALUES (?1)");
  s.bind_int64(1, id);
  s.run();
  return id;
}

// The source let the mails of these copies go: they are no longer pending (the table goes when
// empty). A failure here leaves notes of copies whose mails are gone, which no later move finds.
void clear_pending_copies(db::Database& target_db, const std::vector<std::int64_t>& ids, bool drop) {
  if (ids.empty() && !drop) return;
  try {
    db::Transaction transaction(target_db);
    db::Connection& c = *target_db.connection();
    if (drop) {
      c.exec(std::string("DROP TABLE IF EXISTS ") + kPendingCopiesTable);
    } else {
      db::Statement s = c.prepare(std::string("DELETE FROM ") + kPendingCopiesTable + " WHERE id = ?1");
      for (std::int64_t id : ids) {
        s.bind_int64(1, id);
        s.run();
      }
    }
    transaction.commit();
    c.note_change();
  } catch (const db::DbError&) {
  }
}

// The copies pending in the target, found by their texts: the look-up table is built at the first
// look-up (one read of each pending copy), so that a move run again over many mails of one date
// does not walk the date's mails for each of them.
struct PendingCopies {
  std::unordered_set<std::int64_t> ids;
  bool built = false;
  std::vector<std::pair<int, std::size_t>> compared;  // target field, source field (all but "ID")
  int date_field = -1;
  bool date_compared = false;  // else the copy must have no date, as the walk of no date finds
  std::unordered_multimap<std::uint64_t, std::int64_t> by_texts;
};

std::uint64_t texts_hash(const std::vector<std::pair<int, std::size_t>>& compared,
                         const std::function<std::u16string(const std::pair<int, std::size_t>&)>& text_of) {
  std::uint64_t h = 0x9e3779b97f4a7c15ULL;
  for (const auto& pair : compared) {
    h ^= std::hash<std::u16string>{}(text_of(pair)) + 0x632be59bd9b4e019ULL + (h << 6) + (h >> 2);
  }
  return h;
}

// The pending copy of the mail: a record of the target that an earlier move stored and whose
// source mail was not deleted, equal to the mail in every field the target has but "ID" (and so
// of its date). Its id, or nullopt.
std::optional<std::int64_t> pending_copy_of(db::RecordSet& target, const db::RecordSet& source, const SourceMail& mail,
                                            PendingCopies& pending) {
  if (pending.ids.empty()) return std::nullopt;
  auto target_text = [&](const std::pair<int, std::size_t>& pair) { return target.value(pair.first).to_text(); };
  auto mail_text = [&](const std::pair<int, std::size_t>& pair) { return mail.texts[pair.second]; };
  if (!pending.built) {
    pending.built = true;
    pending.date_field = target.field_index(kFieldDate);
    if (pending.date_field < 0 || target.field_index(u"ID") < 0) return std::nullopt;
    for (std::size_t i = 0; i < mail.texts.size(); ++i) {
      const std::u16string& name = source.field(static_cast<int>(i)).name;
      if (equal_IgnoringCase(name, u"ID")) continue;
      const int field = target.field_index(name);
      if (field >= 0) pending.compared.emplace_back(field, i);
      if (field == pending.date_field) pending.date_compared = true;
    }
    for (const std::int64_t id : pending.ids) {
      try {
        target.go_to(db::Bookmark{id, -1});
      } catch (const db::DbError&) {
        continue;  // a note of a copy that is gone
      }
      pending.by_texts.emplace(texts_hash(pending.compared, target_text), id);
    }
  }
  if (pending.compared.empty()) return std::nullopt;
  const auto [first, last] = pending.by_texts.equal_range(texts_hash(pending.compared, mail_text));
  for (auto it = first; it != last; ++it) {
    if (pending.ids.count(it->second) == 0) continue;
    try {
      target.go_to(db::Bookmark{it->second, -1});
    } catch (const db::DbError&) {
      continue;
    }
    if (!pending.date_compared && !target.value(pending.date_field).is_null()) continue;
    const bool identical = std::all_of(pending.compared.begin(), pending.compared.end(),
                                       [&](const auto& pair) { return target_text(pair) == mail_text(pair); });
    if (identical) return it->second;
  }
  return std::nullopt;
}

}  // namespace

std::u16string transfer_counts_message(const TransferCounts& counts) {
  return u"登録 : " + decimal(counts.moved) + u"　重複 : " + decimal(counts.duplicates) + u"　エラー : " +
         decimal(counts.errors);
}

std::optional<TransferCounts> move_Records(UserInterface& ui, db::Database& source_db, db::RecordSet& source,
                                           const std::vector<db::Bookmark>& rows, const std::u16string& target_path,
                                           ProgressBar* progress) {
  db::Database target_db;
  try {
    target_db = db::Database::open(to_fs_path(target_path));
  } catch (const db::DbError&) {
    ui.message(std::u16string(kTargetCannotOpenMessage));
    return std::nullopt;
  }
  // A target of the earlier layout is brought over first, as every data file opened for writing
  // is; stopped or failed (said so), the mails go into the layout it keeps.
  legacy::MigrationHooks hooks;
  if (progress != nullptr) {
    hooks.progress = [progress](std::int32_t sw, std::int32_t leng) {
      if (sw == ProgressBar::kStart) stopFlag.store(0);
      progress->dsp_ProgressBar(sw, leng);
    };
    hooks.label = [progress](const std::u16string& text) { progress->set_Label(text); };
  }
  hooks.stop_requested = [] { return stopFlag.load() != 0; };
  try {
    if (datafiles::bring_LayoutOver(target_db, ui, hooks) == db::LayoutConversion::Stopped) stopFlag.store(0);
  } catch (const db::DbError&) {
    target_db.close();
    ui.message(std::u16string(kTargetCannotOpenMessage));
    return std::nullopt;
  }
  auto counts = move_RecordsInto(ui, source_db, source, rows, target_db, progress);
  target_db.close();
  return counts;
}

std::optional<TransferCounts> move_RecordsInto(UserInterface& ui, db::Database& source_db, db::RecordSet& source,
                                               const std::vector<db::Bookmark>& rows, db::Database& target_db,
                                               ProgressBar* progress) {
  db::RecordSet target;
  try {
    target = target_db.open_record_set(u"ログ", db::RecordSetType::Table);
    target.set_index(u"日時");
  } catch (const db::DbError&) {
    target.close();
    ui.message(std::u16string(kTargetCannotOpenMessage));
    return std::nullopt;
  }
  if (source.field_index(kFieldSender) < 0) {
    target.close();
    ui.message(std::u16string(kSourceNotKelKelMessage));
    return std::nullopt;
  }
  // Moving into the open file: every mail finds itself, nothing is written, and its two
  // connections must not hold the file's write lock at the same time.
  std::error_code ec;
  const bool same_file = std::filesystem::equivalent(source_db.path(), target_db.path(), ec);
  PendingCopies pending;
  try {
    if (!same_file) pending.ids = pending_copies(target_db);
  } catch (const db::DbError&) {
  }

  TransferCounts counts;
  if (progress != nullptr) progress->dsp_ProgressBar(ProgressBar::kStart, clamp32(rows.size()));
  // Positions (in the source view) of the rows deleted so far, sorted: a later row's bookmark is
  // corrected by the number of deleted rows before it, so going to it stays cheap.
  std::vector<std::int64_t> deleted_positions;
  auto current_hint = [&](db::Bookmark row) {
    if (row.position_hint >= 0) {
      const auto before = std::lower_bound(deleted_positions.begin(), deleted_positions.end(), row.position_hint) -
                          deleted_positions.begin();
      row.position_hint -= before;
    }
    return row;
  };
  auto stop = [&](std::u16string_view why, const db::DbError& error) {
    target_db.rollback();
    source_db.rollback();
    counts.failure = std::u16string(why) + u"\r" + error.description();
  };

  DuplicateIndex duplicates;
  std::size_t done = 0;
  for (std::size_t start = 0; start < rows.size() && counts.failure.empty(); start += kTransferBatch) {
    const std::size_t end = std::min(rows.size(), start + kTransferBatch);
    // Source rows that leave the source, with their original positions: the mails stored in the
    // target now, and those whose identical copy it already held (an earlier move stopped between
    // the target's commit and the source's).
    std::vector<std::pair<db::Bookmark, std::int64_t>> leaving;
    std::vector<std::int64_t> copies;  // their copies' ids in the target
    // 1. The source's write lock first: a source that another program is writing (or that cannot
    // be written at all) stops the move before the target receives a mail it would then hold twice.
    try {
      if (!same_file) source_db.begin_transaction();
    } catch (const db::DbError& error) {
      stop(kSourceNotWritableMessage, error);
      break;
    }
    // 2. Store the batch in the target and commit it.
    try {
      target_db.begin_transaction();
    } catch (const db::DbError& error) {
      stop(kTargetNotWritableMessage, error);
      break;
    }
    for (std::size_t i = start; i < end; ++i) {
      SourceMail mail;
      if (read_mail(source, current_hint(rows[i]), mail)) {
        try {
          if (check_Duplicate(target, mail.criteria, &duplicates) == 1) {
            add_to_target(target, source, mail);
            // The kept original goes along, in the target's batch with its record.
            db::copy_StoredOriginal(*source_db.connection(), mail.row.row_id, *target_db.connection(),
                                    target.last_modified().row_id);
            duplicates.note_Stored(target);
            if (!same_file) copies.push_back(note_pending_copy(target_db));
            leaving.emplace_back(mail.row, rows[i].position_hint);
          } else if (const auto copy = pending_copy_of(target, source, mail, pending)) {
            pending.ids.erase(*copy);  // one source mail per copy
            copies.push_back(*copy);
            leaving.emplace_back(mail.row, rows[i].position_hint);
          } else {
            ui.message(std::u16string(kAlreadyStoredMessage));
            ++counts.duplicates;
          }
        } catch (const db::DbError& error) {
          if (is_file_failure(error.number())) {
            stop(kTargetNotWritableMessage, error);
            break;
          }
          ++counts.errors;  // the engine refused this mail's values: the source mail stays
        }
      }
      ++done;
      if (progress != nullptr) progress->dsp_ProgressBar(clamp32(done));
    }
    if (!counts.failure.empty()) break;
    try {
      target_db.commit();
    } catch (const db::DbError& error) {
      stop(kTargetNotWritableMessage, error);  // nothing of this batch reached the target
      break;
    }
    // 3. Only now delete those mails from the source, from the last one back.
    try {
      if (same_file) source_db.begin_transaction();
      for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) {
        source.go_to(it->first);
        source.delete_current();
      }
      source_db.commit();
    } catch (const db::DbError& error) {
      // The copies are safe in the target; the source keeps its mails too, and moving them again
      // finds the identical copies and completes the move.
      stop(kSourceNotWritableMessage, error);
      break;
    }
    clear_pending_copies(target_db, copies, false);
    counts.moved += static_cast<std::int32_t>(leaving.size());
    for (const auto& [row, position] : leaving) {
      if (position >= 0)
        deleted_positions.insert(std::upper_bound(deleted_positions.begin(), deleted_positions.end(), position),
                                 position);
    }
  }
  if (counts.failure.empty() && pending.ids.empty() && !same_file) clear_pending_copies(target_db, {}, true);
  if (progress != nullptr) progress->dsp_ProgressBar(ProgressBar::kEnd);
  target.close();
  return counts;
}

}  // namespace kel
