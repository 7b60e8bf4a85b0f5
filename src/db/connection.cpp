/*
 * Opens SQLite data files and serves cached statements, table descriptions and row key lists from
 * one connection. Connection::open repeats open_once while a left-over journal or a replaced file
 * calls for it, then hands out a shared connection. SQL goes through prepare, whose Statement
 * borrows a cache entry and gives it back on destruction; engine errors end in fail, which turns
 * them into numbered exceptions. table() builds a description from the schema once and keeps it
 * until forget_schema. close() joins the background checkpoint, empties the caches, rolls back an
 * open transaction and, on a writing connection, folds the journal back into the file.
 */
#include "db/connection.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

#include "db/criteria.h"
#include "db/mail_layout.h"
#include "db/value_conversion.h"
#include "jcode/ignore_case.h"
#include "jcode/utf8.h"

namespace kel::db {

namespace {

// Folds one UTF-16 unit at a time, so the key keeps the length of the name. table() uses it so
// that spellings differing only in case share one cache entry.
std::u16string folded(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) c = fold_case(c);
  return out;
}

// Only the characters of `text` are raised to upper case, so `word` must be given in upper case:
// "AUTOINCREMENT" finds "autoincrement", but the reverse finds nothing.
bool contains_ignoring_case(std::string_view text, std::string_view word) {
  auto it = std::search(text.begin(), text.end(), word.begin(), word.end(),
                        [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
  return it != text.end();
}

// True when the file starts with the SQLite header; the engine would otherwise take an empty file
// for an empty database and write into it.
bool has_database_header(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  char header[16] = {};
  if (!in.read(header, sizeof header)) return false;
  // The literal has 15 characters; its terminating zero is the 16th byte compared, which the
  // header also carries.
  return std::memcmp(header, "SQLite format 3", 16) == 0;
}

constexpr std::size_t kKeysetCacheSize = 4;

// The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
// 0xFF is 5, SQLITE_BUSY. Masking lets plain and extended codes pass the same test.
bool is_busy(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }

// What a read-only connection meets when a journal beside the file needs a writer: a rollback
// journal left by a killed writer, a write-ahead journal to recover, its index to build.
bool needs_writer_recovery(int extended_rc) {
  return extended_rc == SQLITE_READONLY_ROLLBACK || extended_rc == SQLITE_READONLY_RECOVERY ||
         extended_rc == SQLITE_READONLY_CANTINIT;
}

// A file this process may write (a file without write bits is left as it is, even for root).
bool may_write(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return ::access(path.c_str(), W_OK) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Opens the file for writing once, so that the engine rolls back (or recovers) the journal it
// finds beside it under the file's lock, and closes it again. Faults are left to the next open.
void recover_journal(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 3000);
    // Opening alone does not touch the file's content; this first read is what makes the engine
    // look at the journal and replay or roll it back.
    sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
}

// The file a path names now, to see whether it was replaced (renamed over) while a connection
// waited for its lock.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  // Stays false when stat failed, so a missing file does not pass for one with device 0 and inode
  // 0.
  bool known = false;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity identity_of(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {st.st_dev, st.st_ino, true};
}

// The value of a declared default that is a plain literal (a number, a quoted text, TRUE/FALSE);
// Null for none or for an expression.
Value default_value(const FieldInfo& field, std::string_view sql, bool none) {
  if (none || sql.empty()) return Value();
  Value literal;
  if (sql.size() >= 2 && sql.front() == '\'' && sql.back() == '\'') {
    std::string text;
    // Strips the outer quotes and joins doubled ones: for 'it''s' the loop copies i, t and the
    // first inner quote, skips the second, then copies s, giving it's. The bound i + 2 < size
    // keeps the closing quote from being taken as the second half of a pair.
    for (std::size_t i = 1; i + 1 < sql.size(); ++i) {
      text.push_back(sql[i]);
      if (sql[i] == '\'' && i + 2 < sql.size() && sql[i + 1] == '\'') ++i;
    }
    literal = Value(utf8::to_utf16(text));
  } else {
    literal = Value(utf8::to_utf16(sql));
  }
  // The literal goes through the field's own conversion, so the default has the type a value of
  // that field would have; a refused conversion gives Null.
  auto converted = convert_for_field(field, literal);
  return converted ? *converted : Value();
}

}  // namespace

// Chooses by the primary code in the low byte. Only the constraint case looks at the whole code:
// SQLITE_CONSTRAINT_NOTNULL is 1299, whose low byte is 19, SQLITE_CONSTRAINT. That case is
// therefore recognized only when the caller passes an extended code, which open_once switches on.
int error_number_for(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_NOTADB:
      return err::kNotADatabase;
    case SQLITE_CORRUPT:
      return err::kCorrupt;
    case SQLITE_CANTOPEN:
      return err::kCannotOpen;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return err::kCannotOpen;
    case SQLITE_READONLY:
      return err::kReadOnly;
    case SQLITE_FULL:
    case SQLITE_NOMEM:
    case SQLITE_IOERR:
      return err::kDiskFull;
    case SQLITE_CONSTRAINT:
      return (rc == SQLITE_CONSTRAINT_NOTNULL) ? err::kNullNotAllowed : err::kReservedError;
    default:
      return err::kReservedError;
  }
}

// ---- Statement

Statement::Statement(Connection& connection, sqlite3_stmt* stmt, bool* in_use)
    : connection_(&connection), stmt_(stmt), in_use_(in_use) {}

// The source loses its statement, so only one of the two destructors gives it back. The in_use
// flag stays raised throughout the move.
Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_), stmt_(other.stmt_), in_use_(other.in_use_) {
  other.stmt_ = nullptr;
}

// Calls back into the connection through a plain pointer, so the Connection object must outlive
// its statements.
Statement::~Statement() {
  if (stmt_) connection_->release_statement(stmt_, in_use_);
}

// Parameter indexes start at 1, as in the engine. Booleans are stored as 1 or 0 and dates as their
// storage text; column_value needs the field's type to turn them back.
void Statement::bind(int index, const Value& value) {
  int rc = SQLITE_OK;
  switch (value.kind()) {
    case Value::Kind::Null:
      rc = sqlite3_bind_null(stmt_, index);
      break;
    case Value::Kind::Boolean:
      rc = sqlite3_bind_int64(stmt_, index, value.boolean() ? 1 : 0);
      break;
    case Value::Kind::Integer:
      rc = sqlite3_bind_int64(stmt_, index, value.integer());
      break;
    case Value::Kind::Real:
      rc = sqlite3_bind_double(stmt_, index, value.real());
      break;
    case Value::Kind::Text: {
      std::string bytes = utf8::from_utf16(value.text());
      // SQLITE_TRANSIENT makes the engine copy the bytes, which is needed because `bytes` dies at
      // the end of this case while the statement runs later. An empty string still gives a
      // non-null pointer, so it is bound as empty text and not as NULL.
      rc = sqlite3_bind_text64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    case Value::Kind::Date: {
      std::string bytes = storage_text(value.date());
      rc = sqlite3_bind_text64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
  }
  if (rc != SQLITE_OK) connection_->fail(rc);
}

void Statement::bind_int64(int index, std::int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) connection_->fail(rc);
}

// Values take consecutive parameters: two values with first_index 3 fill ?3 and ?4.
void Statement::bind_all(const std::vector<Value>& values, int first_index) {
  for (std::size_t i = 0; i < values.size(); ++i) bind(first_index + static_cast<int>(i), values[i]);
}

// True means a row is ready to be read, false that the statement has finished. Any other result, a
// lock timeout included, leaves through the exception thrown by fail.
bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  connection_->fail(rc);
}

void Statement::run() {
  while (step()) {
  }
}

std::int64_t Statement::column_int64(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Statement::column_is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

// The text must be asked for before the size, because sqlite3_column_text may convert the value
// and the size has to be that of the UTF-8 form. The view points into engine memory and ends with
// the next step or reset, so callers copy what they keep. NULL gives an empty view.
std::string_view Statement::column_bytes(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  return text ? std::string_view(reinterpret_cast<const char*>(text), size) : std::string_view();
}

// Goes by the stored type alone, without a field's declared type: a boolean comes back as an
// integer and a date as text. Blobs also take the default branch and are read as text.
Value Statement::column_raw(int column) const {
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_NULL:
      return Value();
    case SQLITE_INTEGER:
      return Value(static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column)));
    case SQLITE_FLOAT:
      return Value(sqlite3_column_double(stmt_, column));
    default:
      return Value(utf8::to_utf16(column_bytes(column)));
  }
}

// Combines the stored type with the field's declared type, since SQLite lets any ordinary column
// hold any type. In a Boolean field 0 is false and -1 is true; in a Double field a stored integer
// 3 becomes 3.0, because a column with numeric affinity keeps 3.0 as an integer.
Value Statement::column_value(int column, const FieldInfo& field) const {
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_NULL:
      return Value();
    case SQLITE_INTEGER: {
      std::int64_t v = sqlite3_column_int64(stmt_, column);
      if (field.type == FieldType::Boolean) return Value(v != 0);
      if (field.type == FieldType::Double || field.type == FieldType::Single) return Value(static_cast<double>(v));
      return Value(v);
    }
    case SQLITE_FLOAT: {
      double v = sqlite3_column_double(stmt_, column);
      if (field.type == FieldType::Boolean) return Value(v != 0.0);
      return Value(v);
    }
    default: {
      std::string_view bytes = column_bytes(column);
      if (field.type == FieldType::Date) {
        // The storage form is tried first, then the looser date text. Text that is neither is
        // returned unchanged as text, so a Date field can yield a Text value and callers must
        // allow for it.
        if (auto d = parse_storage_date(bytes)) return Value(*d);
        std::u16string text = utf8::to_utf16(bytes);
        if (auto d = parse_date_text(text)) return Value(*d);
        return Value(std::move(text));
      }
      return Value(utf8::to_utf16(bytes));
    }
  }
}

// ---- Connection

Connection::Connection(sqlite3* db, std::filesystem::path path, bool read_only)
    : db_(db), path_(std::move(path)), read_only_(read_only) {}

Connection::~Connection() { close(); }

// sqlite3_config works only before the library is initialized, so this has to run before the first
// open. The static initializer runs it once, even when several threads arrive together.
void configure_Engine() {
  static const bool done = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)done;
}

std::shared_ptr<Connection> Connection::open(const std::filesystem::path& path, bool read_only) {
  // A compaction renames the rebuilt file over the data file while it holds the old one locked: a
  // connection that waited on the old file would read and write the backup. It opens again.
  // A read-only connection cannot roll back the journal of a writer that was killed (or that is
  // just deleting its journal as it ends a transaction): the engine refuses it as read-only, and
  // every command that checks a file before it writes would refuse the file for good. A writing
  // connection, waiting for the lock as usual, rolls the journal back to the last commit.
  for (int attempt = 0;; ++attempt) {
    OpenRetry retry;
    // The first four attempts may ask for another round through `retry`. The fifth passes null, so
    // open_once then either returns its connection or throws, and the loop ends.
    std::shared_ptr<Connection> connection = open_once(path, read_only, attempt < 4 ? &retry : nullptr);
    if (retry.journal_left) {
      recover_journal(path);
      continue;
    }
    if (!retry.replaced) return connection;
  }
}

std::shared_ptr<Connection> Connection::open_once(const std::filesystem::path& path, bool read_only, OpenRetry* retry) {
  const std::u16string shown = utf8::to_utf16(path.string());
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) throw_error(err::kFileNotFound, shown);
  if (!std::filesystem::is_regular_file(status)) throw_error(err::kCannotOpen, shown);
  {
    std::ifstream probe(path, std::ios::binary);
    if (!probe) throw_error(err::kCannotOpen, shown);
  }
  if (!has_database_header(path)) throw_error(err::kNotADatabase, shown);

  // Taken before the open so that it can be compared after the first read, which is where the
  // connection may wait for a lock. If the path names another inode by then, the handle belongs to
  // the file that was renamed away.
  const FileIdentity before = identity_of(path);
  configure_Engine();
  sqlite3* raw = nullptr;
  // SQLITE_OPEN_NOMUTEX leaves out the engine's own locking of the handle, so two threads must not
  // use one connection at the same time. The create flag is absent, so a file that vanished since
  // the checks is not made anew.
  int flags = (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // The handle is wrapped before rc is looked at, because sqlite3_open_v2 usually returns a handle
  // even when it fails, and that handle has to be closed too.
  std::shared_ptr<Connection> connection(new Connection(raw, path, read_only));
  if (rc != SQLITE_OK) {
    int number = error_number_for(rc);
    connection->close();
    throw_error(number, shown);
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, 3000);
  // The triggers of a data file serve other programs (db/mail_layout.h); the program writes the
  // base tables itself and notes its own changes.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  // Registered as an aggregate: the step callback appends each row's id to the vector collect_ids
  // has set, and the final callback returns NULL. The ids thus arrive without a result row for
  // each. SQLITE_DIRECTONLY keeps the function out of views and triggers stored in a data file.
  // The user data is a plain pointer, as a shared one would keep the connection alive for ever.
  sqlite3_create_function_v2(
      raw, "kel_collect_ids", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, connection.get(), nullptr,
      [](sqlite3_context* context, int, sqlite3_value** argv) {
        auto* self = static_cast<Connection*>(sqlite3_user_data(context));
        if (self->collect_target_) self->collect_target_->push_back(sqlite3_value_int64(argv[0]));
      },
      [](sqlite3_context* context) { sqlite3_result_null(context); }, nullptr);
  try {
    // Reading the schema is the first real read: it tells a damaged or foreign file.
    rc = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && retry && read_only && needs_writer_recovery(sqlite3_extended_errcode(raw)) &&
        may_write(path)) {
      // The connection returned here is already closed; open() drops it and looks only at the
      // flag.
      retry->journal_left = true;
      connection->close();
      return connection;
    }
    if (rc != SQLITE_OK) connection->fail(rc);
    if (retry && before.known && identity_of(path) != before) {
      retry->replaced = true;
      connection->close();
      return connection;
    }
    if (!read_only) {
      // WAL with a full sync at each commit: a committed transaction survives a power cut. When
      // the folder does not allow the journal files, the rollback journal stays in use.
      sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
      connection->exec("PRAGMA synchronous=FULL");
      // A journal that grew with a large transaction is cut back when it starts over.
      connection->exec("PRAGMA journal_size_limit=67108864");
    }
    // A negative cache size counts KiB, so this allows about 8 MiB of pages.
    connection->exec("PRAGMA cache_size=-8192");
  } catch (const InUseError& e) {
    connection->close();
    // Rethrown with the file's path as the detail in place of the engine's message. The separate
    // handler keeps the type InUseError, so a caller can still tell a locked file from a broken
    // one.
    throw InUseError(e.number(), describe_error(e.number(), shown));
  } catch (const DbError& e) {
    connection->close();
    throw DbError(e.number(), describe_error(e.number(), shown));
  }
  return connection;
}

// Every use of the handle that must fail after close() goes through here and gets kObjectClosed
// instead of passing a null handle to the engine.
sqlite3* Connection::handle() const {
  if (!db_) throw_error(err::kObjectClosed);
  return db_;
}

void Connection::wait_for_checkpoint() {
  if (checkpointer_.joinable()) checkpointer_.join();
}

// Copies journal pages into the database on a thread with its own connection, since this one may
// not be shared between threads. The thread captures a copy of the path and nothing of the object.
// Its errors are dropped: pages not copied stay in the journal for a later checkpoint.
void Connection::checkpoint_in_background() {
  if (!db_ || read_only_) return;
  // Assigning to a std::thread that is still joinable would end the program, so the previous run
  // is joined first. The caller may wait here for it.
  wait_for_checkpoint();
  checkpointer_ = std::thread([path = path_] {
    sqlite3* own = nullptr;
    if (sqlite3_open_v2(path.c_str(), &own, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(own, 3000);
      // The file is opened lazily: a first read makes the connection see the journal.
      sqlite3_exec(own, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
      // PASSIVE copies what it can without waiting for readers or writers, so it does not hold up
      // the main connection.
      sqlite3_wal_checkpoint_v2(own, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    sqlite3_close(own);
  });
}

void Connection::close() noexcept {
  // Comes before the test of db_ and before the journal work: the engine leaves WAL mode only when
  // no other connection has the file open, and the checkpoint thread holds one.
  wait_for_checkpoint();
  if (!db_) return;
  for (auto& [sql, cached] : statements_) sqlite3_finalize(cached.stmt);
  statements_.clear();
  tables_.clear();
  keysets_.clear();
  // An open transaction is undone, not committed. This must come before the checkpoint, which the
  // engine refuses inside a transaction.
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  transaction_depth = 0;
  if (!read_only_) {
    // Back to one self-contained file: copy the journal into the database and drop it.
    sqlite3_exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
  }
  if (sqlite3_close(db_) == SQLITE_BUSY) {
    while (sqlite3_stmt* stray = sqlite3_next_stmt(db_, nullptr)) sqlite3_finalize(stray);
    sqlite3_close(db_);
  }
  db_ = nullptr;
}

// Returns the cached statement for this exact SQL text when it is free. When it is in use, as in a
// nested loop over the same SQL, a second statement is compiled with a null flag, which tells
// release_statement to finalize it instead of keeping it.
Statement Connection::prepare(const std::string& sql) {
  sqlite3* db = handle();
  auto it = statements_.find(sql);
  if (it != statements_.end() && !it->second.in_use) {
    it->second.in_use = true;
    return Statement(*this, it->second.stmt, &it->second.in_use);
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    fail(rc);
  }
  if (it == statements_.end()) {
    auto inserted = statements_.emplace(sql, CachedStatement{stmt, true}).first;
    // The Statement keeps the address of the flag inside the cache entry, so entries must stay
    // where they are while others are added.
    return Statement(*this, stmt, &inserted->second.in_use);
  }
  return Statement(*this, stmt, nullptr);  // the cached one is busy: a private one
}

void Connection::release_statement(sqlite3_stmt* stmt, bool* in_use) {
  if (!in_use) {
    sqlite3_finalize(stmt);
    return;
  }
  if (!db_) return;  // finalized by close()
  // The reset ends a read that was left halfway, which would otherwise keep its lock or snapshot.
  // Clearing the bindings stops old values from reaching the next user of the cached statement.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  *in_use = false;
}

void Connection::exec(const std::string& sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(handle(), sql.c_str(), nullptr, nullptr, &message);
  // The message can be freed at once, because fail takes its text from sqlite3_errmsg on the
  // handle.
  sqlite3_free(message);
  if (rc != SQLITE_OK) fail(rc);
}

// Throws on every path. Busy and locked codes become InUseError so that callers can tell
// contention from other faults that share the same error number. The engine's message describes
// the latest call, so nothing else may run on the handle before this.
void Connection::fail(int rc) const {
  std::u16string detail = db_ ? utf8::to_utf16(sqlite3_errmsg(db_)) : std::u16string();
  const int number = error_number_for(rc);
  if (is_busy(rc)) throw InUseError(number, describe_error(number, detail));
  throw_error(number, detail);
}

// The SQL must call kel_collect_ids for ids to arrive. They are appended to what `ids` already
// holds, and after an error it may contain a part of them. The target is cleared on both ways out,
// since it points to the caller's vector.
void Connection::collect_ids(const std::string& sql, const std::vector<Value>& params, std::vector<std::int64_t>& ids) {
  Statement s = prepare(sql);
  s.bind_all(params);
  collect_target_ = &ids;
  try {
    s.run();
  } catch (...) {
    collect_target_ = nullptr;
    throw;
  }
  collect_target_ = nullptr;
}

std::vector<std::u16string> Connection::table_names() {
  std::vector<std::u16string> names;
  Statement s =
      prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  while (s.step()) names.push_back(utf8::to_utf16(s.column_bytes(0)));
  return names;
}

// Callers that hold a description from table() keep the old one through their shared pointer; only
// later calls read the schema again. Cached statements may stay, as the engine recompiles them
// itself after a schema change.
void Connection::forget_schema() {
  tables_.clear();
  keysets_.clear();
  note_change();
}

// Compares names in the program rather than in SQL, because SQLite by itself ignores case for
// ASCII letters only. A real table wins; only when none matches is the log view tried. Failures
// are not cached, so a table created later is found.
std::shared_ptr<const TableInfo> Connection::table(std::u16string_view name) {
  const std::u16string key = folded(name);
  if (auto it = tables_.find(key); it != tables_.end()) return it->second;

  std::string real_name, create_sql;
  {
    Statement s = prepare("SELECT name, sql FROM sqlite_master WHERE type = 'table'");
    while (s.step()) {
      std::u16string candidate = utf8::to_utf16(s.column_bytes(0));
      if (equal_IgnoringCase(candidate, name)) {
        real_name = std::string(s.column_bytes(0));
        create_sql = std::string(s.column_bytes(1));
        break;
      }
    }
  }
  std::shared_ptr<TableInfo> info = real_name.empty() ? read_log_view(name) : read_table(real_name, create_sql, name);
  if (!info) throw_error(err::kTableNotFound, name);
  info->select_list.clear();
  for (std::size_t i = 0; i < info->schema.fields.size(); ++i) {
    if (i) info->select_list += ", ";
    info->select_list += column_sql(info->schema.fields[i]);
  }
  // Every row is fetched by rowid, which is why read_table refuses tables declared WITHOUT ROWID.
  info->row_sql = "SELECT " + info->select_list + " FROM " + info->quoted_name + " WHERE rowid = ?1";
  std::shared_ptr<const TableInfo> result = info;
  tables_.emplace(key, result);
  return result;
}

std::shared_ptr<TableInfo> Connection::read_table(const std::string& real_name, const std::string& create_sql,
                                                  std::u16string_view name) {
  if (contains_ignoring_case(create_sql, "WITHOUT ROWID")) throw_error(err::kOperationNotSupported, name);

  auto info = std::make_shared<TableInfo>();
  info->schema.name = utf8::to_utf16(real_name);
  info->quoted_name = quote_identifier(info->schema.name);
  const bool autoincrement = contains_ignoring_case(create_sql, "AUTOINCREMENT");
  {
    Statement s = prepare("SELECT name, type, \"notnull\", pk, dflt_value FROM pragma_table_info(?1)");
    s.bind(1, Value(info->schema.name));
    int primary_keys = 0;
    int pk_field = -1;
    while (s.step()) {
      FieldInfo field = field_info_from_declaration(utf8::to_utf16(s.column_bytes(0)), s.column_bytes(1));
      field.required = s.column_int64(2) != 0;
      // The pk column is 0 outside the primary key and otherwise the position within it, counted
      // from 1. With several key columns pk_field is left at the last one and is not used.
      if (s.column_int64(3) > 0) {
        ++primary_keys;
        pk_field = static_cast<int>(info->schema.fields.size());
      }
      info->defaults.push_back(default_value(field, s.column_bytes(4), s.column_is_null(4)));
      info->schema.fields.push_back(std::move(field));
    }
    if (primary_keys == 1) {
      FieldInfo& pk = info->schema.fields[pk_field];
      std::string type = pk.declared_type;
      for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // SQLite makes a key column the rowid itself only when it is the sole key column and
      // declared exactly INTEGER; INT does not qualify.
      if (type == "INTEGER") {
        pk.row_id = true;
        pk.auto_increment = autoincrement;
        pk.type = FieldType::Long;
        pk.size = 4;
      }
    }
  }
  if (info->schema.fields.empty()) throw_error(err::kTableNotFound, name);
  {
    std::vector<std::string> index_names;
    Statement s = prepare("SELECT name FROM pragma_index_list(?1)");
    s.bind(1, Value(info->schema.name));
    while (s.step()) index_names.emplace_back(s.column_bytes(0));
    for (const std::string& index_name : index_names) {
      IndexInfo index;
      index.name = utf8::to_utf16(index_name);
      Statement c = prepare("SELECT cid, name FROM pragma_index_info(?1) ORDER BY seqno");
      c.bind(1, Value(index.name));
      bool plain = true;
      while (c.step()) {
        // A column id of -1 is the rowid and is kept as -1. Lower ids mark an expression, which
        // has no field position, so the whole index is left out.
        std::int64_t cid = c.column_int64(0);
        if (cid == -1)
          index.columns.push_back(-1);
        else if (cid < 0)
          plain = false;
        else
          index.columns.push_back(info->schema.find(utf8::to_utf16(c.column_bytes(1))));
      }
      if (plain && !index.columns.empty()) info->indexes.push_back(std::move(index));
    }
  }
  return info;
}

// Describes the view as if it were a table, so that its rows can be read and written through the
// base table and the mark table. It gives null, which table() reports as not found, unless the
// view and both tables are present.
std::shared_ptr<TableInfo> Connection::read_log_view(std::u16string_view name) {
  if (!equal_IgnoringCase(name, u"ログ")) return nullptr;
  std::string view_name, base_sql;
  bool has_marks = false;
  {
    Statement s = prepare("SELECT type, name, sql FROM sqlite_master WHERE type IN ('table', 'view')");
    while (s.step()) {
      const std::string_view type = s.column_bytes(0);
      const std::string_view object = s.column_bytes(1);
      if (type == "view" && equal_IgnoringCase(utf8::to_utf16(object), name)) view_name = std::string(object);
      if (type == "table" && object == kMailTable) base_sql = std::string(s.column_bytes(2));
      if (type == "table" && object == kMarkTable) has_marks = true;
    }
  }
  if (view_name.empty() || base_sql.empty() || !has_marks) return nullptr;
  std::shared_ptr<TableInfo> base = read_table(kMailTable, base_sql, name);

  // The view's columns, each one of the base table's or the mark.
  auto info = std::make_shared<TableInfo>();
  info->schema.name = utf8::to_utf16(view_name);
  // The base table's name and not the view's, because row_sql selects by rowid and a view has none
  // of its own.
  info->quoted_name = base->quoted_name;
  info->mark_table = quote_identifier(utf8::to_utf16(kMarkTable));
  // Maps each base field to its position in the view, or -1 when the view leaves it out. With base
  // fields A, B, C and a view of C, A it becomes {1, -1, 0}.
  std::vector<int> position_of(base->schema.fields.size(), -1);
  {
    Statement s = prepare("SELECT name FROM pragma_table_info(?1)");
    s.bind(1, Value(info->schema.name));
    while (s.step()) {
      const std::u16string column = utf8::to_utf16(s.column_bytes(0));
      const int from = base->schema.find(column);
      if (from >= 0) {
        position_of[from] = static_cast<int>(info->schema.fields.size());
        info->schema.fields.push_back(base->schema.fields[from]);
        info->defaults.push_back(base->defaults[from]);
      } else if (equal_IgnoringCase(column, u"Flg") && info->mark_field < 0) {
        // The mark has no column in the base table, so its field is made up here and points to the
        // mark table. Fields and defaults are pushed together in each branch, since they are
        // matched by position.
        FieldInfo mark = field_info_from_declaration(column, "BOOLEAN");
        mark.required = true;
        mark.mark_table = info->mark_table;
        info->mark_field = static_cast<int>(info->schema.fields.size());
        info->schema.fields.push_back(std::move(mark));
        info->defaults.push_back(Value(false));
      } else {
        throw_error(err::kOperationNotSupported, name);  // a view the program cannot write
      }
    }
  }
  if (info->schema.fields.empty()) return nullptr;
  // Index columns are renumbered from base to view positions: with the map {1, -1, 0}, an index on
  // A, C goes from {0, 2} to {1, 0}. An index that uses a hidden column such as B is dropped
  // whole, while a rowid entry of -1 passes unchanged.
  for (const IndexInfo& index : base->indexes) {
    IndexInfo moved{index.name, {}};
    bool shown = true;
    for (int column : index.columns) {
      if (column >= 0 && position_of[column] < 0) shown = false;
      moved.columns.push_back(column < 0 ? column : position_of[column]);
    }
    if (shown) info->indexes.push_back(std::move(moved));
  }
  return info;
}

// The engine changes this number when another connection commits, not for this connection's own
// writes.
std::int64_t Connection::data_version() {
  Statement s = prepare("PRAGMA data_version");
  s.step();
  return s.column_int64(0);
}

std::shared_ptr<const std::vector<std::int64_t>> Connection::cached_keyset(const std::string& key) {
  if (keysets_.empty()) return nullptr;
  const std::int64_t version = data_version();
  for (const CachedKeyset& entry : keysets_)
    if (entry.key == key && entry.changes == changes_ && entry.data_version == version) return entry.keys;
  return nullptr;
}

void Connection::cache_keyset(const std::string& key, std::shared_ptr<const std::vector<std::int64_t>> keys) {
  keysets_.erase(std::remove_if(keysets_.begin(), keysets_.end(),
                                [&](const CachedKeyset& e) { return e.key == key || e.changes != changes_; }),
                 keysets_.end());
  // Entries are in order of insertion, so the front is the oldest; a hit does not move an entry
  // back. With four valid entries, a fifth key pushes out the first.
  if (keysets_.size() >= kKeysetCacheSize) keysets_.erase(keysets_.begin());
  keysets_.push_back(CachedKeyset{key, changes_, data_version(), std::move(keys)});
}

}  // namespace kel::db
