#pragma once
// Writing the mail records of a data file back out as mail: the kept original where the record
// has one (byte for byte), else a mail built from its fields (mail_builder.h).
//
//  - export_Mbox: one mboxrd stream (mbox_format.h) handed to `sink` in pieces of about 1 MiB.
//  - export_Eml: one file per record in `folder`, named "<ID>.eml". An existing file is replaced
//    only when the person says so (kEmlExistsQuestion, default No); otherwise that record is
//    skipped and counted.
// The records are all those of "ログ" in ID order, or the given IDs in their order (the view or the
// hits of a search); an ID without a record is passed over. An original that cannot be unpacked
// (damaged, unknown packing) is replaced by the built mail and counted under `damaged`.
// Progress: -3 with the number of records, one call per record, -2; STOP (stopFlag) ends the run
// after the current record (status Stopped).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/progress.h"
#include "core/user_interface.h"
#include "db/database.h"

namespace kel::mail_export {

// decimal(id) + ".eml は既にあります。上書きしますか？"
std::u16string eml_Exists_Question(std::int64_t id);

enum class ExportStatus {
  Ok,
  Stopped,      // STOP was pressed
  ReadFailed,   // the data file could not be read (see error)
  WriteFailed,  // the sink or a file could not be written (see error)
};

struct ExportResult {
  ExportStatus status = ExportStatus::Ok;
  std::int64_t records = 0;    // mails written
  std::int64_t originals = 0;  // of them, kept originals
  std::int64_t built = 0;      // of them, built from the fields
  std::int64_t damaged = 0;    // originals that could not be read (built instead)
  std::int64_t skipped = 0;    // eml files that existed and were not replaced
  std::u16string error;        // a message for the person when ReadFailed or WriteFailed
};

// Returns false when the bytes could not be written (a full disk, a closed pipe).
using ExportSink = std::function<bool(std::string_view)>;

ExportResult export_Mbox(db::Database& database, const ExportSink& sink,
                         const std::optional<std::vector<std::int64_t>>& ids = std::nullopt,
                         ProgressBar* progress = nullptr);

ExportResult export_Eml(db::Database& database, const std::filesystem::path& folder, UserInterface& ui,
                        const std::optional<std::vector<std::int64_t>>& ids = std::nullopt,
                        ProgressBar* progress = nullptr);

}  // namespace kel::mail_export
