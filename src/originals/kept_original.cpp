/*
 * Stores packed originals by record id and reads them back with a status instead of an exception
 * for database errors. OriginalKeeper makes sure the table exists before each write, while
 * load_Original fetches the row, unpacks it and translates the unpacking status into its own.
 */
#include "originals/kept_original.h"

#include "db/connection.h"
#include "db/db_error.h"

namespace kel::originals {

std::u16string original_Status_Message(OriginalStatus status) {
  switch (status) {
    case OriginalStatus::Ok:
      return {};
    case OriginalStatus::NotKept:
      return u"このデータには元のメールが保存されていません。";
    case OriginalStatus::UnknownCompression:
      return u"元のメールの保存形式を読むことができません。";
    case OriginalStatus::Damaged:
      return u"元のメールが壊れているため読むことができません。";
    case OriginalStatus::ReadFailed:
      return u"元のメールを読むことができません。";
  }
  // Reached only by a value outside the enumeration; the switch covers each named status.
  return {};
}

void OriginalKeeper::keep_packed(std::int64_t id, const db::StoredOriginal& packed) {
  db::Connection& c = *database_.connection();
  // Checked every time: a rolled-back batch may have taken a table made inside it.
  db::ensure_OriginalTable(c);
  db::put_StoredOriginal(c, id, packed);
}

OriginalResult load_Original(db::Database& database, std::int64_t id, OriginalPacker& packer) {
  OriginalResult result;
  try {
    const std::optional<db::StoredOriginal> stored = db::get_StoredOriginal(*database.connection(), id);
    // No row: the result still has its initial status, NotKept.
    if (!stored) return result;
    Unpacked unpacked = packer.unpack(*stored);
    switch (unpacked.status) {
      case UnpackStatus::Ok:
        result.status = OriginalStatus::Ok;
        result.bytes = std::move(unpacked.bytes);
        break;
      case UnpackStatus::UnknownCompression:
        result.status = OriginalStatus::UnknownCompression;
        break;
      case UnpackStatus::Damaged:
        result.status = OriginalStatus::Damaged;
        break;
    }
  } catch (const db::DbError& e) {
    // Reading the row and unpacking it share this handler; bytes are still empty here.
    result.status = OriginalStatus::ReadFailed;
    result.error = e.description();
  }
  return result;
}

OriginalResult load_Original(db::Database& database, std::int64_t id) {
  // Creates new zstd contexts on each call, so a loop over many records should pass its own
  // packer.
  OriginalPacker packer;
  return load_Original(database, id, packer);
}

}  // namespace kel::originals
