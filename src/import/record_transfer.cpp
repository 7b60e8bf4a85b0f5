#include "import/record_transfer.h"

#include <algorithm>

#include "app/program_home.h"
#include "db/db_error.h"
#include "import/import_format.h"
#include "import/mail_store.h"
#include "core/progress.h"
#include "jcode/ignore_case.h"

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

}  // namespace

std::u16string transfer_counts_message(const TransferCounts& counts) {
  return u"登録 : " + decimal(counts.moved) + u"　重複 : " + decimal(counts.duplicates) + u"　エラー : " +
         decimal(counts.errors);
}

std::optional<TransferCounts> move_Records(UserInterface& ui, db::Database& source_db, db::RecordSet& source,
                                           const std::vector<db::Bookmark>& rows, const std::u16string& target_path,
                                           ProgressBar* progress) {
  db::Database target_db;
  db::RecordSet target;
  try {
    target_db = db::Database::open(to_fs_path(target_path));
    target = target_db.open_record_set(u"ログ", db::RecordSetType::Table);
    target.set_index(u"日時");
  } catch (const db::DbError&) {
    target.close();
    target_db.close();
    ui.message(std::u16string(kTargetCannotOpenMessage));
    return std::nullopt;
  }
  if (source.field_index(kFieldSender) < 0) {
    target.close();
    target_db.close();
    ui.message(std::u16string(kSourceNotKelKelMessage));
    return std::nullopt;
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

  std::size_t done = 0;
  for (std::size_t start = 0; start < rows.size(); start += kTransferBatch) {
    const std::size_t end = std::min(rows.size(), start + kTransferBatch);
    std::vector<std::pair<db::Bookmark, std::int64_t>> stored;  // source row, its original position
    // 1. Store the batch in the target and commit it.
    target_db.begin_transaction();
    for (std::size_t i = start; i < end; ++i) {
      SourceMail mail;
      if (read_mail(source, current_hint(rows[i]), mail)) {
        try {
          if (check_Duplicate(target, mail.criteria) == 1) {
            add_to_target(target, source, mail);
            stored.emplace_back(mail.row, rows[i].position_hint);
          } else {
            ui.message(std::u16string(kAlreadyStoredMessage));
            ++counts.duplicates;
          }
        } catch (const db::DbError&) {
          ++counts.errors;  // the source mail stays
        }
      }
      ++done;
      if (progress != nullptr) progress->dsp_ProgressBar(clamp32(done));
    }
    try {
      target_db.commit();
    } catch (const db::DbError&) {
      target_db.rollback();
      counts.errors += static_cast<std::int32_t>(stored.size());
      continue;  // nothing of this batch reached the target: the source keeps it all
    }
    // 2. Only now delete the stored mails from the source, from the last one back.
    try {
      source_db.begin_transaction();
      for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
        source.go_to(it->first);
        source.delete_current();
      }
      source_db.commit();
      counts.moved += static_cast<std::int32_t>(stored.size());
      for (const auto& [row, position] : stored) {
        if (position >= 0)
          deleted_positions.insert(std::upper_bound(deleted_positions.begin(), deleted_positions.end(), position),
                                   position);
      }
    } catch (const db::DbError&) {
      // The copies are safe in the target; the source keeps its mails too (a second move finds
      // them as duplicates).
      source_db.rollback();
      counts.errors += static_cast<std::int32_t>(stored.size());
    }
  }
  if (progress != nullptr) progress->dsp_ProgressBar(ProgressBar::kEnd);
  target.close();
  target_db.close();
  return counts;
}

}  // namespace kel
