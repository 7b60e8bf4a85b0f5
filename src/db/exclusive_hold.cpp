#include "db/exclusive_hold.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "jcode/utf8.h"

namespace kel::db {

namespace {
bool is_busy(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }
}  // namespace

ExclusiveHold::ExclusiveHold(const std::filesystem::path& path, int wait_ms) : path_(path) {
  const std::u16string shown = utf8::to_utf16(path.string());
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw_error(err::kFileNotFound, shown);
  configure_Engine();
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw_error(error_number_for(rc), shown);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, wait_ms);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);  // the program writes as itself
  // In exclusive locking mode the lock a transaction takes is kept after it ends. An empty
  // exclusive transaction, rolled back, takes it without writing (a commit would rewrite the
  // header of a file shorter than its header says): another connection that has the file open in
  // WAL mode keeps a shared lock on it and makes this fail.
  rc = sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
  // A file shorter than its header says (cut off) still gives the pages it has; the integrity
  // check reports the rest.
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    const int number = error_number_for(rc);
    const std::u16string detail = shown + u": " + utf8::to_utf16(sqlite3_errmsg(db_));
    const bool busy = is_busy(rc);
    release();
    if (busy) throw InUseError(number, describe_error(number, detail));
    throw_error(number, detail);
  }
}

ExclusiveHold::~ExclusiveHold() { release(); }

void ExclusiveHold::release() {
  if (!db_) return;
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  while (sqlite3_stmt* stray = sqlite3_next_stmt(db_, nullptr)) sqlite3_finalize(stray);
  sqlite3_close(db_);
  db_ = nullptr;
}

void ExclusiveHold::fail(int rc) const {
  const int number = error_number_for(rc);
  const std::u16string detail = db_ ? utf8::to_utf16(sqlite3_errmsg(db_)) : std::u16string();
  if (is_busy(rc)) throw InUseError(number, describe_error(number, detail));
  throw_error(number, detail);
}

void ExclusiveHold::exec(const std::string& sql) {
  if (!db_) throw_error(err::kObjectClosed);
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail(rc);
}

bool ExclusiveHold::is_sound() {
  if (!db_) return false;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &s, nullptr) != SQLITE_OK) {
    sqlite3_finalize(s);
    return false;
  }
  bool sound = sqlite3_step(s) == SQLITE_ROW;
  if (sound) {
    const unsigned char* text = sqlite3_column_text(s, 0);
    sound = text && std::string(reinterpret_cast<const char*>(text)) == "ok" && sqlite3_step(s) == SQLITE_DONE;
  }
  sqlite3_finalize(s);
  return sound;
}

void ExclusiveHold::make_self_contained() {
  // A file in the rollback journal's mode (every data file the program closed) stands alone
  // already and is not written: it becomes the backup exactly as it was.
  sqlite3_stmt* s = nullptr;
  bool wal = false;
  if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
    const unsigned char* mode = sqlite3_column_text(s, 0);
    wal = mode && sqlite3_stricmp(reinterpret_cast<const char*>(mode), "wal") == 0;
  }
  sqlite3_finalize(s);
  if (wal) exec("PRAGMA journal_mode=DELETE");
}

}  // namespace kel::db
