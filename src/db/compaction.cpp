#include "db/compaction.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "db/changed_rows.h"
#include "db/connection.h"
#include "db/database.h"
#include "jcode/utf8.h"

namespace kel::db {

namespace {

std::u16string shown(const std::filesystem::path& path) { return utf8::to_utf16(path.string()); }

// A raw connection for the salvage, closed on every path out.
struct RawDb {
  sqlite3* db = nullptr;
  RawDb(const std::filesystem::path& path, int flags) {
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_close(db);
      db = nullptr;
      throw_error(error_number_for(rc), shown(path));
    }
    sqlite3_extended_result_codes(db, 1);
  }
  ~RawDb() {
    if (db) sqlite3_close_v2(db);
  }
  [[noreturn]] void fail(int rc) const { throw_error(error_number_for(rc), utf8::to_utf16(sqlite3_errmsg(db))); }
  void exec(const std::string& sql) const {
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(rc);
  }
};

struct RawStatement {
  sqlite3_stmt* stmt = nullptr;
  RawStatement(const RawDb& db, const std::string& sql) {
    int rc = sqlite3_prepare_v2(db.db, sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) db.fail(rc);
  }
  ~RawStatement() { sqlite3_finalize(stmt); }
};

struct ColumnPair {
  std::string source;
  std::string target;
};

// The columns of a table apart from an INTEGER PRIMARY KEY, which is the row id itself.
std::vector<std::string> column_names(const RawDb& db, const std::string& table) {
  std::vector<std::string> names;
  RawStatement s(db,
                 "SELECT name FROM pragma_table_info(?1) WHERE NOT (pk = 1 AND upper(type) = 'INTEGER' AND "
                 "(SELECT count(*) FROM pragma_table_info(?1) WHERE pk > 0) = 1)");
  sqlite3_bind_text(s.stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(s.stmt) == SQLITE_ROW)
    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0)));
  return names;
}

bool same_name(const std::string& a, const std::string& b) { return sqlite3_stricmp(a.c_str(), b.c_str()) == 0; }

// Copies the readable rows of one table, in row id order. A read error skips the damaged part:
// the first readable row id beyond it is found by doubling steps and then narrowed down by
// halving, so only the rows that cannot be read are lost; returns the rows copied.
std::int64_t salvage_table(const RawDb& from, const RawDb& to, const std::string& table,
                           const std::vector<ColumnPair>& columns, bool& unreadable,
                           const std::function<void(std::int64_t)>& on_rows) {
  std::string source_list, target_list, marks;
  for (const ColumnPair& c : columns) {
    source_list += ", " + quote_identifier(utf8::to_utf16(c.source));
    target_list += ", " + quote_identifier(utf8::to_utf16(c.target));
    marks += ", ?";
  }
  const std::string quoted = quote_identifier(utf8::to_utf16(table));
  RawStatement read(from, "SELECT rowid" + source_list + " FROM " + quoted + " WHERE rowid >= ?1 ORDER BY rowid");
  RawStatement probe(from, "SELECT rowid FROM " + quoted + " WHERE rowid >= ?1 ORDER BY rowid LIMIT 1");
  RawStatement write(to, "INSERT OR REPLACE INTO " + quoted + " (rowid" + target_list + ") VALUES (?" + marks + ")");

  // The first row id >= k when it can be read; nullopt for a read error; INT64_MIN for none.
  constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();
  auto first_from = [&](std::int64_t k) -> std::optional<std::int64_t> {
    sqlite3_reset(probe.stmt);
    sqlite3_bind_int64(probe.stmt, 1, k);
    int rc = sqlite3_step(probe.stmt);
    if (rc == SQLITE_ROW) return sqlite3_column_int64(probe.stmt, 0);
    if (rc == SQLITE_DONE) return kNone;
    return std::nullopt;
  };

  std::int64_t copied = 0;
  std::int64_t next = kNone;  // read from this row id on
  bool any_error = false;
  for (;;) {
    sqlite3_reset(read.stmt);
    sqlite3_bind_int64(read.stmt, 1, next);
    std::int64_t last = next == kNone ? kNone : next - 1;  // the last row id copied (or below the start)
    int rc;
    while ((rc = sqlite3_step(read.stmt)) == SQLITE_ROW) {
      const int n = sqlite3_column_count(read.stmt);
      for (int i = 0; i < n; ++i) sqlite3_bind_value(write.stmt, i + 1, sqlite3_column_value(read.stmt, i));
      int wrc = sqlite3_step(write.stmt);
      sqlite3_reset(write.stmt);
      if (wrc != SQLITE_DONE) to.fail(wrc);
      last = sqlite3_column_int64(read.stmt, 0);
      if (++copied % 10000 == 0 && on_rows) on_rows(copied);
    }
    if (rc == SQLITE_DONE) break;
    any_error = true;
    if (last == std::numeric_limits<std::int64_t>::max()) break;
    // The row after `last` cannot be read: find the smallest k > last + 1 from which reading works.
    std::int64_t failing = last == kNone ? kNone : last + 1;
    std::optional<std::int64_t> working_k;
    std::int64_t found = kNone;
    if (failing == kNone) {
      // Not even the first row: try from row id 1 upwards.
      failing = 0;
    }
    for (std::int64_t step = 1; step > 0; step *= 2) {
      if (failing > std::numeric_limits<std::int64_t>::max() - step) break;
      std::int64_t k = failing + step;
      std::optional<std::int64_t> r = first_from(k);
      if (r) {
        working_k = k;
        found = *r;
        break;
      }
      if (step > (std::int64_t{1} << 61)) break;
    }
    if (!working_k || found == kNone) break;  // nothing readable beyond the damage
    std::int64_t lo = working_k == failing + 1 ? failing : failing + (*working_k - failing) / 2;
    std::int64_t hi = *working_k;
    while (hi - lo > 1) {
      std::int64_t mid = lo + (hi - lo) / 2;
      std::optional<std::int64_t> r = first_from(mid);
      if (r && *r != kNone) {
        hi = mid;
        found = *r;
      } else {
        lo = mid;
      }
    }
    next = found;
  }
  unreadable = any_error && copied == 0;
  return copied;
}

}  // namespace

void remove_side_files(const std::filesystem::path& path) {
  std::error_code ec;
  for (const char* suffix : {"-wal", "-shm", "-journal"}) std::filesystem::remove(path.string() + suffix, ec);
}

bool sync_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void compact_database(const std::filesystem::path& source, const std::filesystem::path& target,
                      const CompactProgress& progress) {
  std::error_code ec;
  if (std::filesystem::exists(target, ec)) throw_error(err::kFileExists, shown(target));
  remove_side_files(target);
  Database db = Database::open(source);
  Connection& c = *db.connection();
  const auto total = std::filesystem::file_size(source, ec);
  struct Watch {
    const CompactProgress* progress;
    const std::filesystem::path* target;
    std::uintmax_t total;
  } watch{&progress, &target, ec ? 0 : total};
  if (progress) {
    progress(u"圧縮", 0);
    // The new file grows page by page; its size against the old one is the progress.
    sqlite3_progress_handler(
        c.handle(), 200000,
        [](void* p) -> int {
          auto* w = static_cast<Watch*>(p);
          std::error_code e;
          auto size = std::filesystem::file_size(*w->target, e);
          if (!e && w->total > 0)
            (*w->progress)(u"圧縮", static_cast<int>(std::min<std::uintmax_t>(99, size * 100 / w->total)));
          return 0;
        },
        &watch);
  }
  try {
    drop_DerivedTables(c);  // rebuilt from the records by the next search
    Statement s = c.prepare("VACUUM INTO ?1");
    s.bind(1, Value(utf8::to_utf16(target.string())));
    s.run();
  } catch (...) {
    sqlite3_progress_handler(c.handle(), 0, nullptr, nullptr);
    std::filesystem::remove(target, ec);
    throw;
  }
  sqlite3_progress_handler(c.handle(), 0, nullptr, nullptr);
  db.close();
  if (!sync_file(target)) throw_error(err::kDiskFull, shown(target));
  if (progress) progress(u"圧縮", 100);
}

RepairOutcome repair_database(const std::filesystem::path& path, const std::filesystem::path& template_path,
                              const std::filesystem::path& target, const CompactProgress& progress) {
  RepairOutcome outcome;
  if (progress) progress(u"検査", 0);
  {
    // Opening reads the schema: a file whose schema cannot be read fails here and stays as it is.
    Database db = Database::open(path);
    Connection& c = *db.connection();
    bool sound = false;
    try {
      Statement s = c.prepare("PRAGMA integrity_check");
      sound = s.step() && s.column_bytes(0) == "ok" && !s.step();
    } catch (const DbError&) {
      sound = false;
    }
    if (sound) {
      drop_DerivedTables(c);
      if (progress) progress(u"索引の再構築", 50);
      c.exec("REINDEX");
      db.close();
      if (progress) progress(u"検査", 100);
      return outcome;
    }
  }

  // Damaged: every readable row of every table into a fresh copy of the template.
  outcome.damaged = true;
  std::error_code ec;
  std::filesystem::remove(target, ec);
  remove_side_files(target);
  std::filesystem::copy_file(template_path, target, ec);
  if (ec) throw_error(err::kCannotOpen, shown(target));
  try {
    RawDb from(path, SQLITE_OPEN_READONLY);
    RawDb to(target, SQLITE_OPEN_READWRITE);
    to.exec("PRAGMA synchronous=FULL");
    std::vector<std::pair<std::string, std::string>> tables;  // name, CREATE statement
    {
      RawStatement s(from, "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
      int rc;
      while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        const unsigned char* sql = sqlite3_column_text(s.stmt, 1);
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0)),
                            sql ? reinterpret_cast<const char*>(sql) : "");
      }
      if (rc != SQLITE_DONE) from.fail(rc);
    }
    to.exec("BEGIN");
    // The template gives the schema only: the rebuilt file holds exactly the damaged file's rows.
    {
      std::vector<std::string> template_tables;
      RawStatement s(to, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
      while (sqlite3_step(s.stmt) == SQLITE_ROW)
        template_tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0)));
      for (const std::string& table : template_tables)
        to.exec("DELETE FROM " + quote_identifier(utf8::to_utf16(table)));
    }
    for (const auto& [name, create_sql] : tables) {
      if (is_DerivedTable(name)) continue;
      std::vector<std::string> target_columns = column_names(to, name);
      if (target_columns.empty()) {
        // A table the template does not have: made from its own statement (one statement only).
        if (create_sql.rfind("CREATE TABLE", 0) != 0) continue;
        sqlite3_stmt* create = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(to.db, create_sql.c_str(), -1, &create, &tail) != SQLITE_OK || (tail && *tail)) {
          sqlite3_finalize(create);
          continue;
        }
        int rc = sqlite3_step(create);
        sqlite3_finalize(create);
        if (rc != SQLITE_DONE) continue;
        target_columns = column_names(to, name);
      }
      std::vector<ColumnPair> columns;
      for (const std::string& source : column_names(from, name))
        for (const std::string& t : target_columns)
          if (same_name(source, t)) columns.push_back({source, t});
      bool unreadable = false;
      outcome.rows_salvaged += salvage_table(from, to, name, columns, unreadable, [&](std::int64_t rows) {
        if (progress) progress(u"修復", static_cast<int>(std::min<std::int64_t>(99, rows / 10000)));
      });
      if (unreadable) ++outcome.tables_unreadable;
    }
    to.exec("COMMIT");
  } catch (...) {
    std::filesystem::remove(target, ec);
    throw;
  }
  if (!sync_file(target)) throw_error(err::kDiskFull, shown(target));
  if (progress) progress(u"修復", 100);
  return outcome;
}

}  // namespace kel::db
