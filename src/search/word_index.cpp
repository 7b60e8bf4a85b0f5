#include "search/word_index.h"

#include <algorithm>

#include "db/changed_rows.h"
#include "db/connection.h"
#include "db/date_time.h"
#include "db/db_error.h"
#include "search/conditions.h"
#include "search/fold.h"

namespace kel::search {
namespace {

constexpr std::uint64_t kUnigram = 1ULL << 32;
constexpr int kIdBits = 20;  // ids within a block, relative to its first id
static_assert((1LL << kIdBits) > kIndexBlock * 4);

void put_varint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

void decode_into(std::string_view bytes, IdList& out) {
  std::int64_t id = 0;
  std::uint64_t v = 0;
  int shift = 0;
  for (unsigned char b : bytes) {
    v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if (b & 0x80) {
      shift += 7;
      continue;
    }
    id += static_cast<std::int64_t>(v);
    out.push_back(id);
    v = 0;
    shift = 0;
  }
}

bool has_table(db::Connection& c, const char* name) {
  db::Statement s = c.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
  s.bind(1, db::Value(std::u16string(name, name + std::char_traits<char>::length(name))));
  return s.step();
}

void create_tables(db::Database& data) {
  data.execute(
      "CREATE TABLE IF NOT EXISTS kel_search_grams (gram INTEGER NOT NULL, gen INTEGER NOT NULL, ids BLOB NOT NULL, "
      "PRIMARY KEY (gram, gen)) WITHOUT ROWID");
  data.execute(
      "CREATE TABLE IF NOT EXISTS kel_search_state (gen INTEGER PRIMARY KEY, first_id INTEGER NOT NULL, last_id "
      "INTEGER NOT NULL)");
  data.execute(std::string("CREATE TABLE IF NOT EXISTS ") + db::kChangedRowsTable + " (id INTEGER PRIMARY KEY)");
}

// The folded text of a field of the row `s` stands on (column `column`), or false for Null.
bool field_text(const db::Statement& s, int column, const db::FieldInfo& field, std::u16string& out) {
  out.clear();
  if (s.column_is_null(column)) return false;
  if (field.type == db::FieldType::Text || field.type == db::FieldType::Memo) {
    fold_AppendUtf8(s.column_bytes(column), out);
  } else {
    fold_Append(s.column_value(column, field).to_text(), out);
  }
  return true;
}

// Builds one generation over the ids in (first, last]; returns false when it found no record.
void build_generation(db::Database& data, int gen, std::int64_t first, std::int64_t last) {
  db::Connection& c = *data.connection();
  const auto table = c.table(u"ログ");
  std::vector<int> fields;
  std::string sql = "SELECT rowid";
  for (std::u16string_view name : kBoxFields) {
    const int f = table->schema.find(name);
    if (f < 0) db::throw_error(db::err::kItemNotFound, name);
    fields.push_back(f);
    sql += ", " + db::quote_identifier(table->schema.fields[f].name);
  }
  sql += " FROM " + table->quoted_name + " WHERE rowid > ?1 AND rowid <= ?2 ORDER BY rowid";

  // (key << kIdBits | id - first), sorted: the postings of every key in id order.
  std::vector<std::uint64_t> pairs;
  pairs.reserve(8 << 20);
  {
    db::Statement s = c.prepare(sql);
    s.bind_int64(1, first);
    s.bind_int64(2, last);
    std::u16string text;
    while (s.step()) {
      const std::uint64_t rel = static_cast<std::uint64_t>(s.column_int64(0) - first);
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!field_text(s, static_cast<int>(i) + 1, table->schema.fields[fields[i]], text)) continue;
        const int field = static_cast<int>(i);
        for (std::size_t k = 0; k < text.size(); ++k) {
          pairs.push_back(unigram_Key(field, text[k]) << kIdBits | rel);
          if (k + 1 < text.size()) pairs.push_back(bigram_Key(field, text[k], text[k + 1]) << kIdBits | rel);
        }
      }
    }
  }
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());

  db::Statement insert = c.prepare("INSERT INTO kel_search_grams (gram, gen, ids) VALUES (?1, ?2, ?3)");
  std::string blob;
  std::size_t i = 0;
  while (i < pairs.size()) {
    const std::uint64_t key = pairs[i] >> kIdBits;
    blob.clear();
    std::int64_t previous = 0;
    for (; i < pairs.size() && (pairs[i] >> kIdBits) == key; ++i) {
      const std::int64_t id = first + static_cast<std::int64_t>(pairs[i] & ((1ULL << kIdBits) - 1));
      put_varint(blob, static_cast<std::uint64_t>(id - previous));
      previous = id;
    }
    sqlite3_reset(insert.handle());
    sqlite3_bind_int64(insert.handle(), 1, static_cast<sqlite3_int64>(key));
    sqlite3_bind_int64(insert.handle(), 2, gen);
    sqlite3_bind_blob(insert.handle(), 3, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert.handle()) != SQLITE_DONE) c.fail(sqlite3_errcode(c.handle()));
  }
  db::Statement state = c.prepare("INSERT INTO kel_search_state (gen, first_id, last_id) VALUES (?1, ?2, ?3)");
  state.bind_int64(1, gen);
  state.bind_int64(2, first);
  state.bind_int64(3, last);
  state.run();
}

}  // namespace

std::uint64_t unigram_Key(int field, char16_t c) {
  return (static_cast<std::uint64_t>(field) << 33) | kUnigram | (static_cast<std::uint64_t>(c) << 16);
}

std::uint64_t bigram_Key(int field, char16_t a, char16_t b) {
  return (static_cast<std::uint64_t>(field) << 33) | (static_cast<std::uint64_t>(a) << 16) | b;
}

IndexState read_IndexState(db::Connection& c) {
  IndexState state;
  if (!has_table(c, "kel_search_grams") || !has_table(c, "kel_search_state") || !has_table(c, db::kChangedRowsTable))
    return state;
  state.present = true;
  {
    db::Statement s = c.prepare("SELECT count(*), coalesce(max(last_id), 0) FROM kel_search_state");
    if (s.step()) {
      state.generations = static_cast<int>(s.column_int64(0));
      state.indexed_to = s.column_int64(1);
    }
  }
  db::Statement d = c.prepare(std::string("SELECT count(*) FROM ") + db::kChangedRowsTable);
  if (d.step()) state.dirty = d.column_int64(0);
  return state;
}

void update_Index(db::Database& data, const std::function<bool(std::int64_t)>& progress, std::int64_t block) {
  db::Connection& c = *data.connection();
  {
    db::Transaction t(data);
    create_tables(data);
    t.commit();
  }
  c.note_change();
  const IndexState state = read_IndexState(c);
  std::int64_t max_id = 0;
  {
    db::Statement s = c.prepare("SELECT coalesce(max(rowid), 0) FROM " + c.table(u"ログ")->quoted_name);
    if (s.step()) max_id = s.column_int64(0);
  }
  std::int64_t from = state.indexed_to;
  int gen = 0;
  {
    db::Statement s = c.prepare("SELECT coalesce(max(gen), 0) FROM kel_search_state");
    if (s.step()) gen = static_cast<int>(s.column_int64(0));
  }
  std::int64_t done = 0;
  while (from < max_id) {
    // A block of ids (records may be missing in between; ids are counted, not records).
    const std::int64_t to = std::min(max_id, from + std::clamp<std::int64_t>(block, 1, kIndexBlock));
    {
      db::Transaction t(data);
      build_generation(data, ++gen, from, to);
      t.commit();
    }
    c.note_change();
    done += to - from;
    from = to;
    if (progress && !progress(done)) break;
  }
}

void rebuild_Index(db::Database& data, const std::function<bool(std::int64_t)>& progress, std::int64_t block) {
  db::drop_DerivedTables(*data.connection());
  update_Index(data, progress, block);
}

IdList read_Postings(db::Connection& c, std::uint64_t key) {
  IdList out;
  db::Statement s = c.prepare("SELECT ids FROM kel_search_grams WHERE gram = ?1 ORDER BY gen");
  s.bind_int64(1, static_cast<std::int64_t>(key));
  while (s.step()) {
    const void* blob = sqlite3_column_blob(s.handle(), 0);
    const int size = sqlite3_column_bytes(s.handle(), 0);
    if (blob != nullptr)
      decode_into(std::string_view(static_cast<const char*>(blob), static_cast<std::size_t>(size)), out);
  }
  return out;
}

IdList read_DirtyIds(db::Connection& c) {
  IdList out;
  db::Statement s = c.prepare(std::string("SELECT id FROM ") + db::kChangedRowsTable + " ORDER BY id");
  while (s.step()) out.push_back(s.column_int64(0));
  return out;
}

}  // namespace kel::search
