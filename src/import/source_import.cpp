#include "import/source_import.h"

#include <chrono>
#include <new>
#include <optional>
#include <utility>

#include "db/db_error.h"
#include "import/import_driver.h"
#include "import/import_failures.h"
#include "import/log_split.h"
#include "import/mail_prefetch.h"
#include "jcode/ignore_case.h"
#include "jcode/utf8.h"
#include "originals/kept_original.h"

namespace kel {
namespace {

using SteadyClock = std::chrono::steady_clock;

// A message this large is worth a commit of the mails before it.
constexpr std::size_t kLargeMessageBytes = std::size_t{16} << 20;
constexpr std::u16string_view kOutOfMemoryDescription = u"メモリが足りないため、このメールを読み込むことができません。";

std::int32_t clamp32(std::int64_t n) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(n, 0), INT32_MAX));
}

bool is_mail_extension(std::u16string_view extension) {
  // Setting bit 0x20 folds the case: only E (0x45) and e (0x65) give 0x65, so no other character
  // can pass as a letter of the extension.
  return extension.size() == 3 && (extension[0] | 0x20) == u'e' && (extension[1] | 0x20) == u'm' &&
         (extension[2] | 0x20) == u'l';
}

}  // namespace

std::vector<SourceFormat> load_SourceFormats(db::RecordSet& formatSet, db::RecordSet& nameSet, UserInterface& ui) {
  std::vector<SourceFormat> formats;
  for (formatSet.move_first(); !formatSet.eof() && formatSet.has_current(); formatSet.move_next()) {
    ImportFormat format = read_ImportFormat(formatSet);
    // Tested before load_FieldRules, so nothing is loaded for a format the run will not use.
    if (!format.active || !is_mail_extension(format.extension)) continue;
    RuleTable rules = load_FieldRules(format, nameSet, ui);
    formats.push_back({std::move(format), std::move(rules)});
  }
  return formats;
}

ImportCounts import_Source(ProgressBar& progress, UserInterface& ui, db::Database& dataDb, db::RecordSet& formatSet,
                           db::RecordSet& nameSet, MailSource& source, const ImportOptions& options) {
  db::RecordSet logSet = dataDb.open_record_set(u"ログ", db::RecordSetType::Table);
  logSet.set_index(u"日時");
  progress.dsp_ProgressBar(ProgressBar::kStart, clamp32(source.total()));
  stopFlag = 0;
  ImportCounts counts;
  const std::vector<SourceFormat> formats = load_SourceFormats(formatSet, nameSet, ui);
  std::optional<originals::OriginalKeeper> keeper;
  if (options.keep_originals) keeper.emplace(dataDb);
  originals::OriginalPacker packer;
  DuplicateIndex duplicates;

  bool open = false;
  std::size_t in_batch = 0;
  SteadyClock::time_point started{};
  // The open batch is not stored after all: its mails count as errors.
  auto abandon = [&] {
    if (open) dataDb.rollback();
    open = false;
    const auto n = static_cast<std::int32_t>(in_batch);
    counts.stored -= n;
    counts.errors += n;
    in_batch = 0;
  };
  auto commit = [&] {
    if (!open) return;
    try {
      dataDb.commit();
      open = false;
    } catch (const db::DbError& e) {
      if (ends_ImportRun(e.number())) throw;  // the run ends at once (below)
      abandon();
      ImportFailure f;
      f.number = e.number();
      f.description = e.description();
      report_ImportFailure(ui, f, counts.handled() - 1);
    }
    in_batch = 0;
  };

  // One message through the formats: the first that takes it cuts and stores it.
  auto import_Message = [&](std::string& bytes, std::int64_t sequence) {
    // The whole message as text, made only for a format that tests a check text or cuts the
    // text itself (the MIME reading starts from the bytes).
    std::optional<std::u16string> text;
    for (const SourceFormat& f : formats) {
      if (!f.format.takes_every_text()) {
        if (!text) text = mail_Text(bytes);
        if (!f.format.takes(*text)) continue;
      }
      std::u16string given;
      if (text)
        given = std::move(*text);
      else if (!f.format.reads_mime())
        given = mail_Text(bytes);
      MailCut cut = cut_MailText(f.format, f.rules, bytes, std::move(given));  // not needed after
      if (!open) {
        dataDb.begin_transaction();
        open = true;
        started = SteadyClock::now();
      }
      std::optional<db::StoredOriginal> packed;
      if (keeper) packed = packer.pack(bytes);
      // A large message's bytes are not needed for storing it: given back before the engine
      // makes its own copies of the record.
      if (bytes.capacity() >= kLargeMessageBytes) std::string().swap(bytes);
      const int result = store_LogCut(logSet, f.rules, std::move(cut), sequence, static_cast<std::int16_t>(f.format.id),
                                      ui, keeper ? &*keeper : nullptr, packed ? &*packed : nullptr, &duplicates);
      if (result == 1) {
        ++counts.stored;
        ++in_batch;
      } else if (result == 0) {
        ++counts.duplicates;
      } else {
        ++counts.errors;
      }
      break;
    }
  };

  std::string bytes;
  bool readable = true;
  std::optional<db::DbError> ended_by;
  try {
    while (!formats.empty() && stopFlag == 0 && source.next(bytes, readable)) {
      const std::int64_t sequence = counts.handled();
      if (!readable) {
        ++counts.errors;
        ImportFailure failure = make_Failure(ImportFailureNumber::kFileRead, {}, utf8::to_utf16(source.current_name()));
        if (!source.problem().empty()) failure.description = source.problem();
        report_ImportFailure(ui, failure, sequence);
      } else {
        // What was stored before a large message is committed first: whatever becomes of this
        // one, the mails before it stay stored.
        if (bytes.size() >= kLargeMessageBytes) commit();
        try {
          import_Message(bytes, sequence);
        } catch (const std::bad_alloc&) {
          ++counts.errors;
          ImportFailure failure =
              make_Failure(ImportFailureNumber::kFileRead, {}, utf8::to_utf16(source.current_name()));
          failure.description = std::u16string(kOutOfMemoryDescription);
          report_ImportFailure(ui, failure, sequence);
        }
      }
      const std::int64_t done = source.done();
      progress.dsp_ProgressBar(clamp32(done > 0 ? done : 1), 0);
      if (open && (in_batch >= options.batch_files || SteadyClock::now() - started >= options.batch_time)) commit();
    }
    commit();
  } catch (const db::DbError& e) {
    // A full disk, an I/O error, a file that may not be written: it would come again for every
    // message, so the run ends here instead of asking once per message (the source is unchanged).
    if (!ends_ImportRun(e.number())) throw;
    abandon();
    ended_by = e;
  }
  for (const std::u16string& note : source.notes()) ui.message(note);
  finish_ImportRun(progress, ui, dataDb, logSet, counts, ended_by ? &*ended_by : nullptr);
  return counts;
}

}  // namespace kel
