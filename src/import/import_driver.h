#pragma once
// The import run: every mail file of the transfer folder through the active import formats into
// the open data file.
//
// Per format row (in the order the format set gives them), the files "*." + extension are listed
// in name order, the ten field rules are loaded (names from the data file's table "名称", a name id
// without a row gives the message "該当名称なし"), and each file that holds the format's check
// text is read, converted (JIS when the format asks, encoded words always) and handed to
// split_LogText. A stored mail's file is deleted, a duplicate's stays, a file with a failure stays
// and counts under エラー, and so does a file that cannot be opened, read or deleted (reported like
// the other failures). STOP (stopFlag) ends the run after the current file.
//
// Durability: the records are written in transactions of at most 500 files or half a second
// (ImportOptions), and the files of a batch are deleted only after its commit returned (on
// background threads, while the next batch is read). A crash at any moment leaves every mail either stored with its
// file still present (the next run counts it as a duplicate) or not stored with its file present. Batches also end
// before each format row lists its files, so a file stored under one format is never read again under a later one;
// duplicates inside a batch are found against its not yet committed rows. When a commit fails, the batch's mails count
// as errors and their files stay.
//
// Reading and cutting run one file ahead of the database work on a worker thread (MailPrefetcher);
// everything that talks to the person, and the database, stays on the calling thread.
//
// Progress: dsp_ProgressBar(-3, files in the folder), after each listed file the count handled,
// -4, the counts message "登録 : n　重複 : n　エラー : n", -2.
//
// A write that another program's lock refuses is tried again (ImportOptions::lock_wait), the
// progress showing kLockWaitText meanwhile. An engine error that would come again for every mail
// (ends_ImportRun: a full disk, an I/O error, a read-only or damaged file, a lock that is not
// released) ends the run at once: the open batch is rolled back (its files stay and count as
// errors), the data file is checkpointed so that it is whole on its own, and the message of
// run_Ended_Message comes before the counts message.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/progress.h"
#include "core/user_interface.h"
#include "db/database.h"
#include "db/db_error.h"
#include "db/record_set.h"
#include "import/import_format.h"

namespace kel {

inline constexpr std::u16string_view kNoNameMessage = u"該当名称なし";
// Shown by the import command when no data file is open.
inline constexpr std::u16string_view kNoDataFileMessage = u"データファイルが開かれていません。";

struct ImportCounts {
  std::int32_t stored = 0;
  std::int32_t duplicates = 0;
  std::int32_t errors = 0;
  // The engine's error that ended the run at once (ends_ImportRun), 0 when the run ended normally
  // or by STOP.
  int ended_by_error = 0;

  std::int64_t handled() const { return std::int64_t{stored} + duplicates + errors; }
  bool operator==(const ImportCounts&) const = default;
};

// "登録 : 12　重複 : 3　エラー : 0" (full-width spaces before 重複 and エラー).
std::u16string counts_Message(const ImportCounts& counts);

struct ImportOptions {
  std::size_t batch_files = 500;              // files per transaction at most
  std::chrono::milliseconds batch_time{500};  // age of a transaction at most
  // How long a write that another program's lock refuses is tried again (the engine itself waits
  // 3 s before it refuses) before the run ends.
  std::chrono::milliseconds lock_wait{60000};
  // Each stored mail's original bytes are kept beside its record (table "kel_original"), in the
  // same transaction (the setting "元のメールを保存する").
  bool keep_originals = true;
};

// The message of a run that an engine error ended at once: the cause, and whether the data file
// could be made whole on its own (the final checkpoint).
std::u16string run_Ended_Message(const std::u16string& description, bool data_file_whole);
// The end of an import run (folder, mbox or maildir): the error that ended it at once, if any
// (counts.ended_by_error set, run_Ended_Message after a checkpoint), the full bar, the counts
// message, the log record set closed, the panel hidden.
void finish_ImportRun(ProgressBar& progress, UserInterface& ui, db::Database& dataDb, db::RecordSet& logSet,
                      ImportCounts& counts, const db::DbError* ended_by);
inline constexpr std::u16string_view kLockWaitText = u"他のプログラムがデータファイルを使用中です。待っています…";

// Reads the current row of the format set. Throws db::DbError for a missing column.
ImportFormat read_ImportFormat(const db::RecordSet& formatSet);

// The rule table of a format: names looked up in `nameSet` (ui.message("該当名称なし") per name id
// without a row), delimiters expanded. Row 10 stays empty.
RuleTable load_FieldRules(const ImportFormat& format, db::RecordSet& nameSet, UserInterface& ui);

// The import run over the open data file `dataDb` (its table "ログ"), the template's `formatSet`
// and the data file's `nameSet`, reading the files of `transfer_folder`. Returns the counts; the
// counts message has been shown.
ImportCounts import_Logs(ProgressBar& progress, UserInterface& ui, db::Database& dataDb, db::RecordSet& formatSet,
                         db::RecordSet& nameSet, const std::filesystem::path& transfer_folder,
                         const ImportOptions& options = {});

// The import command up to the refresh of the view: without an open data file (dataDb null or
// closed) it shows kNoDataFileMessage and returns nullopt; otherwise it makes sure the transfer
// folder `TensouHld` exists (a setting of more than 3 characters is tested and created) and runs
// import_Logs.
std::optional<ImportCounts> run_ImportCommand(ProgressBar& progress, UserInterface& ui, db::Database* dataDb,
                                              db::RecordSet* formatSet, db::RecordSet* nameSet,
                                              const std::u16string& TensouHld, const ImportOptions& options = {});

}  // namespace kel
