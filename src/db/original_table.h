#pragma once
// The kept originals of a data file: the bytes of each imported mail as it came, in the plain table
// "kel_original" keyed by the record's "ID", so that the sqlite3 tool reads them like any other
// table. The column "compression" names how "data" is packed ("zstd", or "none" when packing did
// not pay); "size" is the length of the unpacked bytes. The packing itself lives in
// originals/original_codec.h; this layer only stores, copies and removes rows.
//
// A file made before originals were kept has no such table: it is created when the first original
// is stored (ensure_OriginalTable), and every read treats a missing table as "no original".
// A mail record deleted through a record set loses its original in the same statement sequence
// (drop_KeptOriginal), so both go in one transaction.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kel::db {

class Connection;
struct TableInfo;

inline constexpr const char* kOriginalTable = "kel_original";

struct StoredOriginal {
  std::string compression;  // "zstd" or "none"
  std::int64_t size = 0;    // bytes once unpacked
  std::string data;         // as stored
};

bool has_OriginalTable(Connection& connection);
// Creates the table when missing (inside the caller's transaction, if any).
void ensure_OriginalTable(Connection& connection);

// Stores (or replaces: an orphan row of an older crash may hold the id) the original of record `id`.
// The table must exist. Throws DbError.
void put_StoredOriginal(Connection& connection, std::int64_t id, const StoredOriginal& original);
// The stored row of record `id`; nullopt when there is none (or no table). Throws DbError.
std::optional<StoredOriginal> get_StoredOriginal(Connection& connection, std::int64_t id);
// Copies the row of `from_id` in `from` to `to_id` in `to` as stored (no re-packing), creating the
// table in `to` when needed; false when `from` holds no original for it. Throws DbError.
bool copy_StoredOriginal(Connection& from, std::int64_t from_id, Connection& to, std::int64_t to_id);

// Removes the original of a deleted mail record (only "ログ" counts; files without the table are
// not touched).
void drop_KeptOriginal(Connection& connection, const TableInfo& table, std::int64_t row_id);

// Deletes the originals whose record is gone (left by a crash of an older version or by changes
// made from outside the program), on a raw handle. Returns the number removed; -1 when the file
// has no such table.
std::int64_t remove_OrphanOriginals(sqlite3* db);

}  // namespace kel::db
