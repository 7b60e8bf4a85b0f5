/*
 * Runs the import of a transfer folder. For each active format record the folder is listed, a
 * prefetcher delivers the read and cut mails in list order, and each mail taken is stored inside a
 * transaction that Batch holds open over many mails. A file goes to the deleting threads only
 * after the commit of its mail. The counts are raised when a mail is stored and corrected later if
 * the commit or the deletion fails. Refusals by another program's lock are retried for a limited
 * time; errors that end the run roll the open batch back, and the summary is still shown.
 */
#include "import/import_driver.h"

#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/program_home.h"
#include "core/printable_name.h"
#include "db/db_error.h"
#include "import/file_deleter.h"
#include "import/import_failures.h"
#include "import/log_split.h"
#include "import/mail_prefetch.h"
#include "import/transfer_folder.h"
#include "jcode/utf8.h"
#include "originals/kept_original.h"

namespace kel {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The digits and the minus sign are ASCII, so copying each char into a char16_t gives the right
// character.
void append_decimal(std::u16string& out, std::int64_t n) {
  const std::string digits = std::to_string(n);
  out.append(digits.begin(), digits.end());
}

std::optional<std::u16string> optional_text(const db::Value& v) {
  if (v.is_null()) return std::nullopt;
  if (v.kind() == db::Value::Kind::Text) return v.text();
  return v.to_text();
}

// A Boolean true becomes -1, the value Basic gives True, and a Real loses its fraction (2.9 gives
// 2).
std::optional<std::int64_t> optional_number(const db::Value& v) {
  switch (v.kind()) {
    case db::Value::Kind::Integer:
      return v.integer();
    case db::Value::Kind::Real:
      return static_cast<std::int64_t>(v.real());
    case db::Value::Kind::Boolean:
      return v.boolean() ? -1 : 0;
    case db::Value::Kind::Text: {
      const std::string digits = utf8::from_utf16(v.text());
      try {
        std::size_t used = 0;
        const long long n = std::stoll(digits, &used);
        // The whole text must be the number: "12" gives 12, while "12a" stops after two of three
        // characters and gives nullopt. Empty or overflowing text makes stoll throw, which also
        // ends in nullopt.
        if (used == digits.size()) return n;
      } catch (...) {
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

bool truthy(const db::Value& v) {
  switch (v.kind()) {
    case db::Value::Kind::Boolean:
      return v.boolean();
    case db::Value::Kind::Integer:
      return v.integer() != 0;
    case db::Value::Kind::Real:
      return v.real() != 0;
    default:
      // Null and text count as false, even the text "1".
      return false;
  }
}

// The stored mails of the current transaction and their files, deleted after the commit (on the
// deleter's threads, while the import goes on).
class Batch {
 public:
  Batch(db::Database& db, UserInterface& ui, ImportCounts& counts, const ImportOptions& options)
      : db_(db), ui_(ui), counts_(counts), options_(options) {}
  ~Batch() {
    if (open_) db_.rollback();
  }

  void begin() {
    // Called before every mail taken, so it does nothing while a batch is open. open_ is set only
    // after begin_transaction returns; a refused begin can therefore simply be called again.
    if (open_) return;
    db_.begin_transaction();
    open_ = true;
    started_ = SteadyClock::now();
  }

  void add(std::filesystem::path file, std::int64_t sequence) { files_.push_back({std::move(file), sequence}); }

  bool due() const {
    // The time limit is no timer: it is looked at only when the import loop asks, after each file.
    return open_ && (files_.size() >= options_.batch_files || SteadyClock::now() - started_ >= options_.batch_time);
  }

  // Commits, then hands the batch's files to the deleter. A failed commit turns the batch's stored
  // mails into errors (their files stay). Deletions that failed so far are counted and reported.
  void flush() {
    if (open_) {
      open_ = false;
      try {
        db_.commit();
        // Must stay behind the commit: until then the file is what remains of the mail if the
        // transaction is rolled back.
        deleter_.remove(std::move(files_));
      } catch (const db::DbError& e) {
        if (ends_ImportRun(e.number()) && e.number() != db::err::kCannotOpen) {
          abandon();
          throw;
        }
        if (e.number() == db::err::kCannotOpen) {
          // files_ has not been moved yet, so a repeated flush commits the same batch and then
          // deletes the same files.
          open_ = true;  // still in the transaction: the commit is tried again
          throw;
        }
        db_.rollback();
        // These mails were counted as stored when store_LogCut returned. With 5 files in the
        // batch, 40 stored and 2 errors become 35 and 7.
        const auto n = static_cast<std::int32_t>(files_.size());
        counts_.stored -= n;
        counts_.errors += n;
        ImportFailure f;
        f.number = e.number();
        f.description = e.description();
        // One report stands for the whole batch, under the number of its first file. A batch
        // without stored mails has no such file and uses the number of the last file counted.
        const std::int64_t sequence = files_.empty() ? counts_.handled() - 1 : files_.front().sequence;
        report_ImportFailure(ui_, f, sequence);
      }
      // After the move the vector's content is unspecified; clearing it makes sure the next batch
      // starts with no files.
      files_.clear();
    }
    report_failed_deletions();
  }

  // Rolls the open transaction back: its mails were not stored after all, their files stay and
  // count as errors.
  void abandon() {
    if (open_) db_.rollback();
    open_ = false;
    const auto n = static_cast<std::int32_t>(files_.size());
    counts_.stored -= n;
    counts_.errors += n;
    files_.clear();
    // Files of batches committed earlier may still be in deletion; their failures must be in the
    // counts before the totals are shown.
    deleter_.wait_idle();
    report_failed_deletions();
  }

  // flush, then waits for every deletion (before the folder is listed again, and at the end).
  void finish() {
    flush();
    deleter_.wait_idle();
    // The report inside flush may run before the deleter has reached the last files, so failures
    // are collected once more after the wait.
    report_failed_deletions();
  }

 private:
  // A file that cannot be deleted is an error: its mail is stored (it counts as a duplicate next
  // time) and the file stays.
  void report_failed_deletions() {
    for (const FileDeleter::Item& item : deleter_.take_failures()) {
      // The mail was counted as stored, so the file moves from one count to the other and is not
      // counted twice. take_failures hands each failure over once, which keeps repeated calls
      // correct.
      --counts_.stored;
      ++counts_.errors;
      report_ImportFailure(ui_,
                           make_Failure(ImportFailureNumber::kFileDelete, {},
                                        utf8::to_utf16(printable_Name(item.path.filename().string()))),
                           item.sequence);
    }
  }

  db::Database& db_;
  UserInterface& ui_;
  ImportCounts& counts_;
  const ImportOptions& options_;
  // Files of the mails stored since the last commit; the size is also the number of mails to take
  // back from counts_.stored when the transaction fails.
  std::vector<FileDeleter::Item> files_;
  bool open_ = false;
  SteadyClock::time_point started_{};
  FileDeleter deleter_;
};

// Runs `op`; a refusal by another program's lock is tried again until `wait` has passed, showing
// that the run waits. Other errors, STOP and the refusal after the wait are thrown on.
template <class Op>
auto with_LockWait(ProgressBar& progress, std::chrono::milliseconds wait, Op&& op) {
  // The deadline covers the whole call, including the time op itself takes. op runs at least once,
  // even with a wait of 0, and must be repeatable, since each try runs it from the start. With a
  // wait of 1000 ms and quick refusals there are about six tries, 200 ms apart.
  const auto deadline = SteadyClock::now() + wait;
  for (;;) {
    try {
      return op();
    } catch (const db::DbError& e) {
      if (e.number() != db::err::kCannotOpen || SteadyClock::now() >= deadline || stopFlag != 0) throw;
      progress.show_Waiting(std::u16string(kLockWaitText));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
}

}  // namespace

std::u16string run_Ended_Message(const std::u16string& description, bool data_file_whole) {
  std::u16string t = u"エラーのため取り込みを中止しました。\r";
  t += description;
  // In SQLite's write-ahead mode committed mails may still be only in the -wal file, so the user
  // is told to leave both side files alone.
  if (!data_file_whole)
    t += u"\rデータファイルを一つのファイルにまとめられませんでした。"
         u"同じフォルダの -wal と -shm のファイルを削除しないでください。";
  return t;
}

std::u16string counts_Message(const ImportCounts& counts) {
  std::u16string t = u"登録 : ";
  append_decimal(t, counts.stored);
  t += u"　重複 : ";
  append_decimal(t, counts.duplicates);
  t += u"　エラー : ";
  append_decimal(t, counts.errors);
  return t;
}

ImportFormat read_ImportFormat(const db::RecordSet& formatSet) {
  ImportFormat f;
  f.id = static_cast<std::int32_t>(optional_number(formatSet.value(u"id")).value_or(0));
  f.active = truthy(formatSet.value(u"巡回"));
  f.extension = optional_text(formatSet.value(u"file")).value_or(u"");
  for (int i = 0; i < kRuleCount; ++i) {
    std::u16string column = u"名称";
    append_decimal(column, i);
    f.name_ids[static_cast<std::size_t>(i)] = optional_number(formatSet.value(column));
  }
  // Two delimiters per rule: rule i starts at column 2i and ends at 2i+1, so rule 1 uses 区切り2 and
  // 区切り3. A null stays nullopt and leaves that delimiter empty in load_FieldRules.
  for (int i = 0; i < 2 * kRuleCount; ++i) {
    std::u16string column = u"区切り";
    append_decimal(column, i);
    f.delimiters[static_cast<std::size_t>(i)] = optional_text(formatSet.value(column));
  }
  f.check = optional_text(formatSet.value(u"check"));
  f.code_conversion = optional_text(formatSet.value(u"コード変換")).value_or(u"");
  return f;
}

RuleTable load_FieldRules(const ImportFormat& format, db::RecordSet& nameSet, UserInterface& ui) {
  RuleTable rules{};
  for (int i = 0; i < kRuleCount; ++i) {
    FieldRule& rule = rules[static_cast<std::size_t>(i)];
    const std::optional<std::int64_t>& id = format.name_ids[static_cast<std::size_t>(i)];
    // A null id, or one of 1 or less, leaves the rule without a name and shows no message.
    if (id && *id > 1) {
      std::u16string criteria = u"id = ";
      append_decimal(criteria, *id);
      nameSet.find_first(criteria);
      if (nameSet.no_match()) {
        // An id without a name record does not stop the import: the rule keeps an empty name and
        // still gets its delimiters.
        ui.message(std::u16string(kNoNameMessage));
      } else {
        rule.name = optional_text(nameSet.value(u"名称")).value_or(u"");
      }
    }
    if (const auto& start = format.delimiters[static_cast<std::size_t>(2 * i)]) rule.start = *start;
    if (const auto& end = format.delimiters[static_cast<std::size_t>(2 * i + 1)]) rule.end = *end;
    expand_DelimiterWords(rule.start);
    expand_DelimiterWords(rule.end);
  }
  return rules;
}

ImportCounts import_Logs(ProgressBar& progress, UserInterface& ui, db::Database& dataDb, db::RecordSet& formatSet,
                         db::RecordSet& nameSet, const std::filesystem::path& transfer_folder,
                         const ImportOptions& options) {
  db::RecordSet logSet = dataDb.open_record_set(u"ログ", db::RecordSetType::Table);
  // The duplicate check seeks by the mail's date, so the date index has to be the current one.
  logSet.set_index(u"日時");

  progress.dsp_ProgressBar(ProgressBar::kStart, static_cast<std::int32_t>(count_Files(transfer_folder)));

  // Clears a STOP left from an earlier run, which would otherwise end this one before its first
  // format.
  stopFlag = 0;
  ImportCounts counts;
  std::optional<db::DbError> ended_by;
  std::optional<originals::OriginalKeeper> keeper;
  if (options.keep_originals) keeper.emplace(dataDb);
  // Shared by all formats of the run, so a date remembered under one format also serves the later
  // ones.
  DuplicateIndex duplicates;
  {
    // The inner block ends the batch before finish_ImportRun: by then no transaction is open and
    // the deleter has finished its queue.
    Batch batch(dataDb, ui, counts, options);
    const std::chrono::milliseconds lock_wait = options.lock_wait;
    try {
      formatSet.move_first();
      while (!formatSet.eof() && formatSet.has_current() && stopFlag == 0) {
        const ImportFormat format = read_ImportFormat(formatSet);
        // Moves on before the checks below, because their continue would otherwise read the same
        // record forever. Everything needed from the record is already copied into format.
        formatSet.move_next();
        if (!format.active) continue;
        const FileNameList files = list_Files(transfer_folder, utf8::from_utf16(format.extension));
        if (files.empty()) continue;
        const RuleTable rules = load_FieldRules(format, nameSet, ui);
        const auto formatno = static_cast<std::int16_t>(format.id);

        MailPrefetcher prefetcher(transfer_folder, files, format, rules, 64, 16u << 20, keeper.has_value());
        for (std::size_t k = 0; k < files.size() && stopFlag == 0; ++k) {
          // Exactly one call per file keeps the mail in step with files[k]; skipping a call would
          // report or delete the wrong file.
          const PreparedMail mail = prefetcher.next();
          if (mail.status != ReadStatus::Ok) {
            const std::int64_t sequence = counts.handled();
            ++counts.errors;
            report_ImportFailure(ui,
                                 make_Failure(mail.status == ReadStatus::CannotOpen ? ImportFailureNumber::kFileOpen
                                                                                    : ImportFailureNumber::kFileRead,
                                              {}, utf8::to_utf16(files[k])),
                                 sequence);
          } else if (mail.taken) {
            with_LockWait(progress, lock_wait, [&] { batch.begin(); });
            // Read before any count is raised and fixed outside the retried call, so a repeated
            // store keeps the same number.
            const std::int64_t sequence = counts.handled();
            const int result = with_LockWait(progress, lock_wait, [&] {
              return store_LogCut(logSet, rules, mail.cut, sequence, formatno, ui, keeper ? &*keeper : nullptr,
                                  mail.original ? &*mail.original : nullptr, &duplicates);
            });
            if (result == 1) {
              ++counts.stored;
              // Only a stored mail's file joins the batch; the files of duplicates and errors are
              // not queued for deletion.
              batch.add(transfer_folder / std::string(files[k]), sequence);
            } else if (result == 0) {
              ++counts.duplicates;
            } else {
              ++counts.errors;
            }
          }
          // A file that was read but not taken changes no count, so the bar stays where it is.
          progress.dsp_ProgressBar(static_cast<std::int32_t>(counts.handled()), 0);
          if (batch.due()) with_LockWait(progress, lock_wait, [&] { batch.flush(); });
        }
        // A later format lists the folder afresh: the files stored so far must be gone by then.
        with_LockWait(progress, lock_wait, [&] { batch.finish(); });
      }
      with_LockWait(progress, lock_wait, [&] { batch.finish(); });
    } catch (const db::DbError& e) {
      // Other errors go on to the caller, and Batch's destructor rolls back a transaction still
      // open.
      if (!ends_ImportRun(e.number())) throw;
      // Corrects the counts before the summary, which would otherwise show uncommitted mails as
      // stored.
      batch.abandon();
      ended_by = e;
    }
  }
  finish_ImportRun(progress, ui, dataDb, logSet, counts, ended_by ? &*ended_by : nullptr);
  return counts;
}

void finish_ImportRun(ProgressBar& progress, UserInterface& ui, db::Database& dataDb, db::RecordSet& logSet,
                      ImportCounts& counts, const db::DbError* ended_by) {
  if (ended_by) {
    counts.ended_by_error = ended_by->number();
    // checkpoint runs while the message is being built; its result decides whether the warning
    // about the side files is added.
    ui.message(run_Ended_Message(ended_by->description(), dataDb.checkpoint()));
  }
  progress.dsp_ProgressBar(ProgressBar::kFull, 0);
  ui.message(counts_Message(counts));
  logSet.close();
  progress.dsp_ProgressBar(ProgressBar::kEnd, 0);
}

std::optional<ImportCounts> run_ImportCommand(ProgressBar& progress, UserInterface& ui, db::Database* dataDb,
                                              db::RecordSet* formatSet, db::RecordSet* nameSet,
                                              const std::u16string& TensouHld, const ImportOptions& options) {
  // Each pointer is tested before it is used. The nullopt tells the caller that no import ran,
  // unlike counts that are all zero.
  if (!dataDb || !dataDb->is_open() || !formatSet || !formatSet->is_open() || !nameSet || !nameSet->is_open()) {
    ui.message(std::u16string(kNoDataFileMessage));
    return std::nullopt;
  }
  // TensouHld must end with a separator, since its last character is cut off: "/data/in/" makes
  // "/data/in". Values of three characters or fewer, such as "C:\" or an empty text, create no
  // folder.
  if (TensouHld.size() > 3) make_Folder(std::u16string_view(TensouHld).substr(0, TensouHld.size() - 1), 1);
  return import_Logs(progress, ui, *dataDb, *formatSet, *nameSet, to_fs_path(TensouHld), options);
}

}  // namespace kel
