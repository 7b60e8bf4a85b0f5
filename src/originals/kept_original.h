#pragma once
// Keeping and reading the original of a mail record in its data file (table "kel_original", see
// db/original_table.h), for the import, the export, the attachments and the original's view.
//
// OriginalKeeper packs and stores the originals of one run (one zstd context, the table created on
// the first store when an older file lacks it); the caller writes the record and its original in
// one transaction, so a kill leaves both or neither. load_Original gives an original back with an
// explicit status: no original (imported before originals were kept, made by hand, the keeping
// switched off, or a file converted from the legacy database), damaged, or unknown packing.

#include <cstdint>
#include <string>
#include <string_view>

#include "db/database.h"
#include "originals/original_codec.h"

namespace kel::originals {

enum class OriginalStatus {
  Ok,
  NotKept,             // the record has no original
  UnknownCompression,  // packed in a way this program does not know
  Damaged,             // the stored bytes do not unpack
  ReadFailed,          // the engine could not read the row (see `error`)
};

struct OriginalResult {
  OriginalStatus status = OriginalStatus::NotKept;
  std::string bytes;     // when Ok: the mail exactly as it was imported
  std::u16string error;  // the engine's description when ReadFailed
};

// The message a person gets for a status other than Ok.
std::u16string original_Status_Message(OriginalStatus status);

class OriginalKeeper {
 public:
  explicit OriginalKeeper(db::Database& database) : database_(database) {}
  // Stores the original of record `id` (an older orphan row of that id is replaced). Throws
  // db::DbError.
  void keep(std::int64_t id, std::string_view bytes) { keep_packed(id, packer_.pack(bytes)); }
  // The same for bytes packed already (the folder import packs on its reading thread).
  void keep_packed(std::int64_t id, const db::StoredOriginal& packed);

 private:
  db::Database& database_;
  OriginalPacker packer_;
};

// Never throws: a failure of the engine comes back as ReadFailed.
OriginalResult load_Original(db::Database& database, std::int64_t id);
// The same with a packer of the caller's (for runs over many records).
OriginalResult load_Original(db::Database& database, std::int64_t id, OriginalPacker& packer);

}  // namespace kel::originals
