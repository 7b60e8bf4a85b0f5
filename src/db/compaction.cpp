#include "db/compaction.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "db/changed_rows.h"
#include "db/connection.h"
#include "db/database.h"
#include "db/mail_layout.h"
#include "db/original_table.h"
#include "jcode/utf8.h"

namespace kel::db {

namespace {

std::u16string shown(const std::filesystem::path& path) { return utf8::to_utf16(path.string()); }

constexpr const char* kLogTable = "ログ";

// A raw connection: owned (closed on every path out) or borrowed from a hold.
struct RawDb {
  sqlite3* db = nullptr;
  bool owned = true;
  explicit RawDb(sqlite3* borrowed) : db(borrowed), owned(false) {}
  RawDb(const std::filesystem::path& path, int flags) {
    configure_Engine();
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_close(db);
      db = nullptr;
      throw_error(error_number_for(rc), shown(path));
    }
    sqlite3_extended_result_codes(db, 1);
    // The triggers of a data file serve other programs; the rebuilt rows are the program's own.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  }
  ~RawDb() {
    if (owned && db) sqlite3_close_v2(db);
  }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;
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
  // A statement that may fail to prepare on a damaged file (stmt stays null).
  RawStatement(sqlite3* db, const std::string& sql, std::nothrow_t) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      stmt = nullptr;
    }
  }
  ~RawStatement() { sqlite3_finalize(stmt); }
  RawStatement(const RawStatement&) = delete;
  RawStatement& operator=(const RawStatement&) = delete;
};

std::string quoted(const std::string& name) { return quote_identifier(utf8::to_utf16(name)); }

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

// The indexes of a table with their first column (empty for an expression).
std::vector<std::pair<std::string, std::string>> index_names(const RawDb& db, const std::string& table) {
  std::vector<std::pair<std::string, std::string>> indexes;
  RawStatement s(db.db, "SELECT name FROM pragma_index_list(?1)", std::nothrow);
  if (!s.stmt) return indexes;
  sqlite3_bind_text(s.stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(s.stmt) == SQLITE_ROW)
    indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0)), "");
  for (auto& [name, first] : indexes) {
    RawStatement c(db.db, "SELECT name FROM pragma_index_info(?1) WHERE seqno = 0", std::nothrow);
    if (!c.stmt) continue;
    sqlite3_bind_text(c.stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(c.stmt) == SQLITE_ROW && sqlite3_column_type(c.stmt, 0) == SQLITE_TEXT)
      first = reinterpret_cast<const char*>(sqlite3_column_text(c.stmt, 0));
  }
  return indexes;
}

bool same_name(const std::string& a, const std::string& b) { return sqlite3_stricmp(a.c_str(), b.c_str()) == 0; }

bool table_exists(const RawDb& db, const std::string& table) {
  RawStatement s(db.db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", std::nothrow);
  if (!s.stmt) return false;
  sqlite3_bind_text(s.stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  return sqlite3_step(s.stmt) == SQLITE_ROW;
}

std::optional<std::int64_t> sequence_of(const RawDb& db, const std::string& table) {
  RawStatement s(db.db, "SELECT seq FROM sqlite_sequence WHERE name = ?1", std::nothrow);
  if (!s.stmt) return std::nullopt;
  sqlite3_bind_text(s.stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(s.stmt) != SQLITE_ROW) return std::nullopt;
  return sqlite3_column_int64(s.stmt, 0);
}

// How many ids beyond those an index or a scan named are tried one by one, at the most.
constexpr std::int64_t kProbeBudget = 2'000'000;

struct TableSalvage {
  std::int64_t copied = 0;
  std::int64_t unreadable = 0;  // rows the indexes name that could not be read
  bool any_error = false;
};

// Copies every row of one table that some way of reading gives: a scan in row id order, a scan
// backwards from the end, and a look-up by row id of every id that an index names or that lies in
// a range the scans did not reach. Each way goes on past the faults of the others, so a damaged
// page, a damaged inner page of the tree or a garbage row id loses only what cannot be read.
// Where the rows of a table go: a table of the same name, or (the mails of a file of the earlier
// layout) the mails' table with the column of the mark going into the table of the marks.
struct SalvageTarget {
  std::string table;
  std::string mark_column;  // a source column whose true values become rows of kel_mark, or ""
};

TableSalvage salvage_table(const RawDb& from, const RawDb& to, const std::string& table,
                           const std::vector<ColumnPair>& columns, const SalvageTarget& target,
                           const std::function<void(std::int64_t)>& on_rows) {
  std::string source_list, target_list, marks;
  for (const ColumnPair& c : columns) {
    source_list += ", " + quoted(c.source);
    target_list += ", " + quoted(c.target);
    marks += ", ?";
  }
  const bool with_mark = !target.mark_column.empty();
  if (with_mark) source_list += ", " + quoted(target.mark_column);
  const std::string name = quoted(table);
  RawStatement write(
      to, "INSERT OR IGNORE INTO " + quoted(target.table) + " (rowid" + target_list + ") VALUES (?" + marks + ")");
  // A mark as the triggers of "ログ" take it: a number other than 0, or the text true or yes.
  RawStatement mark(to, with_mark ? std::string("INSERT OR IGNORE INTO \"") + kMarkTable +
                                        "\" (\"id\") SELECT ?1 WHERE ?2 IS NOT NULL AND (CAST(?2 AS NUMERIC) <> 0 "
                                        "OR lower(?2) IN ('true', 'yes'))"
                                  : std::string("SELECT 1"));

  TableSalvage result;
  std::unordered_set<std::int64_t> done;     // copied
  std::unordered_set<std::int64_t> named;    // known to exist
  std::unordered_set<std::int64_t> indexed;  // named by an index
  auto copy_row = [&](sqlite3_stmt* read) {
    const std::int64_t id = sqlite3_column_int64(read, 0);
    named.insert(id);
    if (!done.insert(id).second) return;
    const int n = sqlite3_column_count(read) - (with_mark ? 1 : 0);
    for (int i = 0; i < n; ++i) sqlite3_bind_value(write.stmt, i + 1, sqlite3_column_value(read, i));
    int rc = sqlite3_step(write.stmt);
    sqlite3_reset(write.stmt);
    sqlite3_clear_bindings(write.stmt);
    if (rc != SQLITE_DONE && (rc & 0xFF) != SQLITE_CONSTRAINT) to.fail(rc);
    const bool stored = rc == SQLITE_DONE && sqlite3_changes(to.db) > 0;
    if (with_mark && stored) {
      sqlite3_bind_int64(mark.stmt, 1, id);
      sqlite3_bind_value(mark.stmt, 2, sqlite3_column_value(read, n));
      const int marked = sqlite3_step(mark.stmt);
      sqlite3_reset(mark.stmt);
      sqlite3_clear_bindings(mark.stmt);
      if (marked != SQLITE_DONE) to.fail(marked);
    }
    if (stored && ++result.copied % 10000 == 0 && on_rows) on_rows(result.copied);
  };
  // Reads rows until the end or the first fault; true when it reached the end.
  auto scan = [&](const std::string& sql) {
    RawStatement s(from.db, sql, std::nothrow);
    if (!s.stmt) return false;
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) copy_row(s.stmt);
    return rc == SQLITE_DONE;
  };
  const std::string select = "SELECT rowid" + source_list + " FROM " + name;
  if (!scan(select + " NOT INDEXED ORDER BY rowid")) {
    result.any_error = true;
    scan(select + " NOT INDEXED ORDER BY rowid DESC");
  }

  // The row ids the indexes hold, from both ends of each.
  for (const auto& [index, first_column] : index_names(from, table)) {
    for (bool backwards : {false, true}) {
      if (backwards && first_column.empty()) continue;
      RawStatement s(from.db,
                     "SELECT rowid FROM " + name + " INDEXED BY " + quoted(index) +
                         (backwards ? " ORDER BY " + quoted(first_column) + " DESC" : ""),
                     std::nothrow);
      if (!s.stmt) continue;
      int rc;
      while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        named.insert(sqlite3_column_int64(s.stmt, 0));
        indexed.insert(sqlite3_column_int64(s.stmt, 0));
      }
      if (rc == SQLITE_DONE) break;  // the whole index was read
      result.any_error = true;
    }
  }

  RawStatement by_id(from.db, select + " WHERE rowid = ?1", std::nothrow);
  std::int64_t damaged_lookups = 0;  // ids whose look-up met damage: rows the file may have but cannot give
  // Looks one id up; false when the look-up met damage.
  auto probe = [&](std::int64_t id) {
    if (!by_id.stmt) return false;
    sqlite3_reset(by_id.stmt);
    sqlite3_bind_int64(by_id.stmt, 1, id);
    const int rc = sqlite3_step(by_id.stmt);
    if (rc == SQLITE_ROW) copy_row(by_id.stmt);
    const bool read = rc == SQLITE_ROW || rc == SQLITE_DONE;
    if (!read) ++damaged_lookups;
    return read;
  };
  std::vector<std::int64_t> wanted;
  for (std::int64_t id : named)
    if (!done.count(id)) wanted.push_back(id);
  std::sort(wanted.begin(), wanted.end());
  for (std::int64_t id : wanted) probe(id);
  if (result.any_error) {
    // Ids in the ranges no scan reached, up to the highest id the file names or ever gave out.
    std::int64_t highest = 0;
    for (std::int64_t id : named) highest = std::max(highest, id);
    highest = std::max(highest, sequence_of(from, table).value_or(0));
    std::int64_t budget = kProbeBudget;
    for (std::int64_t id = 1; id <= highest && budget > 0; ++id)
      if (!named.count(id)) {
        --budget;
        probe(id);
      }
  }
  // Rows an index names that were not saved, less the saved rows no index names (a row whose id
  // was garbled is saved under the garbled id). Where the indexes were lost with the rows (a
  // compacted file keeps them behind the table, so a cut-off one loses both), the ids up to the
  // highest one given out whose look-up met damage count instead.
  std::int64_t missing = 0, unnamed = 0;
  for (std::int64_t id : indexed) missing += done.count(id) ? 0 : 1;
  if (!indexed.empty())
    for (std::int64_t id : done) unnamed += indexed.count(id) ? 0 : 1;
  result.unreadable = std::max<std::int64_t>({0, missing - unnamed, damaged_lookups - unnamed});
  return result;
}

// Deletes the marks whose mail is gone and forgets the mails other programs changed; the number
// of rows removed.
std::int64_t remove_OrphanMarks(sqlite3* db) {
  std::int64_t removed = 0;
  const std::string marks =
      std::string("DELETE FROM \"") + kMarkTable + "\" WHERE \"id\" NOT IN (SELECT rowid FROM \"" + kMailTable + "\")";
  if (sqlite3_exec(db, marks.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) removed += sqlite3_changes64(db);
  const std::string outside = std::string("DELETE FROM \"") + kOutsideChangesTable + "\"";
  if (sqlite3_exec(db, outside.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) removed += sqlite3_changes64(db);
  return removed;
}

// What the rebuilt file leaves out, dropped in the new copy (the data file is only read): the
// derived tables (rebuilt from the records by the next search), kept originals and marks whose
// record is gone (of no use to anyone) and the list of mails other programs changed (the word
// index goes with it). The derived tables' pages are left free for the word index that is built
// in the copy next; when orphans went, the copy is compacted once more so that it keeps no free
// pages of theirs. Returns nothing; throws DbError.
void drop_rebuilt_extras(const std::filesystem::path& target) {
  RawDb db(target, SQLITE_OPEN_READWRITE);
  std::vector<std::string> names;
  {
    RawStatement s(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (sqlite3_step(s.stmt) == SQLITE_ROW) {
      std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
      if (is_DerivedTable(name)) names.push_back(std::move(name));
    }
  }
  db.exec("BEGIN");
  bool dropped = false;
  try {
    for (const std::string& name : names) db.exec("DROP TABLE " + quoted(name));
    if (remove_OrphanOriginals(db.db) + remove_OrphanMarks(db.db) > 0) dropped = true;
    db.exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db.db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  if (dropped) db.exec("VACUUM");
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

std::optional<std::int64_t> count_rows(const std::filesystem::path& path, const std::string& table) {
  try {
    RawDb db(path, SQLITE_OPEN_READONLY);
    RawStatement s(db.db, "SELECT count(*) FROM " + quoted(table), std::nothrow);
    if (!s.stmt || sqlite3_step(s.stmt) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int64(s.stmt, 0);
  } catch (const DbError&) {
    return std::nullopt;
  }
}

void compact_database(ExclusiveHold& source, const std::filesystem::path& target, const CompactProgress& progress) {
  std::error_code ec;
  if (std::filesystem::exists(target, ec)) throw_error(err::kFileExists, shown(target));
  if (progress) progress(u"検査", 0);
  if (!source.is_sound()) throw_error(err::kCorrupt, shown(source.path()));
  remove_side_files(target);
  sqlite3* db = source.handle();
  std::error_code size_error;
  const auto total = std::filesystem::file_size(source.path(), size_error);
  struct Watch {
    const CompactProgress* progress;
    const std::filesystem::path* target;
    std::uintmax_t total;
  } watch{&progress, &target, size_error ? 0 : total};
  if (progress) {
    progress(u"圧縮", 0);
    // The new file grows page by page; its size against the old one is the progress.
    sqlite3_progress_handler(
        db, 200000,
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
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &s, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(s, 1, target.c_str(), -1, SQLITE_TRANSIENT);
      rc = sqlite3_step(s);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_OK) source.fail(rc);
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    drop_rebuilt_extras(target);
  } catch (...) {
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    std::filesystem::remove(target, ec);
    throw;
  }
  sqlite3_progress_handler(db, 0, nullptr, nullptr);
  if (!sync_file(target)) throw_error(err::kDiskFull, shown(target));
  if (progress) progress(u"圧縮", 100);
}

void compact_database(const std::filesystem::path& source, const std::filesystem::path& target,
                      const CompactProgress& progress) {
  ExclusiveHold hold(source);
  compact_database(hold, target, progress);
}

RepairOutcome repair_database(ExclusiveHold& source, const std::filesystem::path& template_path,
                              const std::filesystem::path& target, const CompactProgress& progress) {
  RepairOutcome outcome;
  if (progress) progress(u"検査", 0);
  {
    // Reading the schema first: a file whose schema cannot be read is not touched.
    RawDb from(source.handle());
    from.exec("SELECT count(*) FROM sqlite_master");
  }
  if (source.is_sound()) {
    compact_database(source, target, progress);
    outcome.records_saved = count_rows(target, kLogTable).value_or(0);
    return outcome;
  }

  // Damaged: every readable row of every table into a fresh copy of the template.
  outcome.damaged = true;
  std::error_code ec;
  std::filesystem::remove(target, ec);
  remove_side_files(target);
  std::filesystem::copy_file(template_path, target, ec);
  if (ec) throw_error(err::kCannotOpen, shown(target));
  try {
    RawDb from(source.handle());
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
      for (const std::string& table : template_tables) to.exec("DELETE FROM " + quoted(table));
    }
    const bool split_target = table_exists(to, kMailTable) && table_exists(to, kMarkTable);
    for (const auto& [name, create_sql] : tables) {
      if (is_DerivedTable(name) || name == kOutsideChangesTable) continue;
      // The mails of a file of the earlier layout go into the mails' table, their marks apart.
      SalvageTarget target{name, ""};
      if (split_target && same_name(name, kLogTable)) target = SalvageTarget{kMailTable, "Flg"};
      std::vector<std::string> target_columns = column_names(to, target.table);
      if (!table_exists(to, target.table)) {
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
      const std::vector<std::string> source_columns = column_names(from, name);
      if (!target.mark_column.empty() &&
          std::none_of(source_columns.begin(), source_columns.end(),
                       [&](const std::string& c) { return same_name(c, target.mark_column); }))
        target.mark_column.clear();
      for (const std::string& column : source_columns)
        for (const std::string& t : target_columns)
          if (same_name(column, t)) columns.push_back({column, t});
      const TableSalvage salvage = salvage_table(from, to, name, columns, target, [&](std::int64_t rows) {
        if (progress) progress(u"修復", static_cast<int>(std::min<std::int64_t>(99, rows / 10000)));
      });
      outcome.rows_salvaged += salvage.copied;
      if (salvage.any_error && salvage.copied == 0) ++outcome.tables_unreadable;
      if (same_name(name, kLogTable) || name == kMailTable) {
        outcome.records_saved = salvage.copied;
        outcome.records_unreadable = salvage.unreadable;
      }
    }
    remove_OrphanOriginals(to.db);
    remove_OrphanMarks(to.db);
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
