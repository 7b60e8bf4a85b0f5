#pragma once
// The import of the mails of an mbox file or a maildir folder (MailSource) into the open data file.
//
// Every message goes through the same import formats, cutting, duplicate check and store as a
// file of the transfer folder does, under the active formats for mail files: those whose
// extension is "eml" (any letter case), in the order of the format table. A message is taken by
// the first of them whose check text it holds, read and cut as that format says (MIME reading,
// JIS conversion, encoded words) and stored with its number; a message no format takes is left
// out and not counted. The source is never changed.
//
// Records are written in transactions of at most ImportOptions::batch_files messages or
// batch_time; a message stored once is a duplicate on every later run, so a run stopped by STOP
// or killed, followed by another run, leaves every message stored exactly once.
//
// Progress: dsp_ProgressBar(-3, the source's total), after each message the work done (KiB of an
// mbox, messages of a maildir), -4, the counts message "登録 : n　重複 : n　エラー : n", -2.
// STOP (stopFlag) ends the run after the current message. The source's notes (messages skipped,
// a last message left for the next run) come before the counts message. A message that cannot be
// read (too large, unreadable, no memory for it) is reported and counted under エラー; the mails
// before it stay stored.
//
// An engine error that would come again for every message (ends_ImportRun: a full disk, an I/O
// error, a file that may not be written) ends the run at once, as in the folder import: the open
// batch is rolled back (its messages count as errors), the data file is checkpointed, and
// run_Ended_Message comes before the counts message; ImportCounts::ended_by_error tells it.

#include "core/progress.h"
#include "core/user_interface.h"
#include "db/database.h"
#include "db/record_set.h"
#include "import/import_driver.h"
#include "import/mail_source.h"

namespace kel {

// The formats a source's messages go through (active, extension "eml"), with their rules.
struct SourceFormat {
  ImportFormat format;
  RuleTable rules;
};
std::vector<SourceFormat> load_SourceFormats(db::RecordSet& formatSet, db::RecordSet& nameSet, UserInterface& ui);

ImportCounts import_Source(ProgressBar& progress, UserInterface& ui, db::Database& dataDb, db::RecordSet& formatSet,
                           db::RecordSet& nameSet, MailSource& source, const ImportOptions& options = {});

}  // namespace kel
