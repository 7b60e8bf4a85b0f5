#include "search/word_index.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "db/changed_rows.h"
#include "db/connection.h"
#include "db/date_time.h"
#include "db/db_error.h"
#include "search/conditions.h"
#include "search/fold.h"
#include "search/utf8_step.h"

namespace kel::search {
namespace {

constexpr std::uint64_t kUnigram = 1ULL << 32;
constexpr std::uint64_t kStoredPair = 1ULL << 36;

void put_varint(std::string& out, std::uint64_t v) {
  if (v < 0x80) {  // most differences within a generation
    out.push_back(static_cast<char>(v));
    return;
  }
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

// Row keys of kel_search_grams4: the generation above the gram, so that a generation's rows are
// written in key order (appended) and dropped as one range.
constexpr int kGramBits = 37;
static_assert((kStoredPair | (5ULL << 33)) < (1ULL << kGramBits), "field and pair must fit below the generation");
std::int64_t postings_Key(std::int64_t gen, std::uint64_t gram) {
  return (gen << kGramBits) | static_cast<std::int64_t>(gram);
}

void create_tables(db::Database& data) {
  data.execute("CREATE TABLE IF NOT EXISTS kel_search_grams4 (key INTEGER PRIMARY KEY, ids BLOB NOT NULL)");
  data.execute(
      "CREATE TABLE IF NOT EXISTS kel_search_state (gen INTEGER PRIMARY KEY, first_id INTEGER NOT NULL, last_id "
      "INTEGER NOT NULL)");
  data.execute(std::string("CREATE TABLE IF NOT EXISTS ") + db::kChangedRowsTable + " (id INTEGER PRIMARY KEY)");
}

// The folded text of a field of the row `s` stands on (column `column`), or false for Null. A field
// not stored as text (the date) also gives its text as shown, unfolded, in `shown`.
bool field_text(const db::Statement& s, int column, const db::FieldInfo& field, std::u16string& out,
                std::u16string& shown) {
  out.clear();
  shown.clear();
  if (s.column_is_null(column)) return false;
  if (field.type == db::FieldType::Text || field.type == db::FieldType::Memo) {
    fold_AppendUtf8(s.column_bytes(column), out);
  } else {
    shown = s.column_value(column, field).to_text();
    fold_Append(shown, out);
  }
  return true;
}

// The postings of one generation while it is read: gram -> its ids as varint differences. Records
// come in id order, so each list grows at its end; a gram seen again in the same record is
// dropped by comparing with the list's last id. Pairs are found by open addressing, single
// characters by a table of their own (a record of a few thousand characters makes twice as many
// lookups).
class GenerationPostings {
 public:
  GenerationPostings() {
    slots_.assign(1u << 16, 0);
    unigrams_.assign(kBoxFields.size() << 16, 0);
    exact_.assign(kBoxFields.size() << 16, 0);
  }

  void add_unigram(int field, char16_t c, std::int64_t id) {
    add_direct(unigrams_[(static_cast<std::size_t>(field) << 16) | c], unigram_Key(field, c), id);
  }

  void add_exact(int field, char16_t c, std::int64_t id) {
    add_direct(exact_[(static_cast<std::size_t>(field) << 16) | c], exact_Key(field, c), id);
  }

  void add_bigram(int field, char16_t a, char16_t b, std::int64_t id) {
    append(lists_[slot_for(bigram_Key(field, a, b))], id);
  }

  void add_stored_pair(int field, char16_t a, char16_t b, std::int64_t id) {
    append(lists_[slot_for(stored_Pair_Key(field, a, b))], id);
  }

  // Puts the grams in ascending order for for_each_sorted (done by the thread that read the block,
  // so that the writing thread only writes).
  void sort() {
    order_.resize(lists_.size());
    for (std::uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) { return grams_[a] < grams_[b]; });
  }

  // The grams in ascending order with their encoded ids (after sort()).
  template <typename Visit>
  void for_each_sorted(Visit visit) const {
    for (std::uint32_t i : order_) visit(grams_[i], lists_[i].bytes);
  }

 private:
  struct List {
    std::string bytes;
    std::int64_t last = 0;
  };

  void add_direct(std::uint32_t& n, std::uint64_t gram, std::int64_t id) {
    if (n == 0) {
      grams_.push_back(gram);
      lists_.emplace_back();
      n = static_cast<std::uint32_t>(lists_.size());
    }
    append(lists_[n - 1], id);
  }

  static void append(List& list, std::int64_t id) {
    if (list.last == id) return;
    put_varint(list.bytes, static_cast<std::uint64_t>(id - list.last));
    list.last = id;
  }

  static std::size_t hash(std::uint64_t gram) { return static_cast<std::size_t>((gram * 0x9E3779B97F4A7C15ULL) >> 20); }

  std::uint32_t slot_for(std::uint64_t gram) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash(gram) & mask;; i = (i + 1) & mask) {
      const std::uint32_t s = slots_[i];
      if (s == 0) {
        grams_.push_back(gram);
        lists_.emplace_back();
        slots_[i] = static_cast<std::uint32_t>(lists_.size());
        if (++pairs_ * 2 > slots_.size()) grow();
        return static_cast<std::uint32_t>(lists_.size() - 1);
      }
      if (grams_[s - 1] == gram) return s - 1;
    }
  }

  void grow() {
    std::vector<std::uint32_t> bigger(slots_.size() * 2, 0);
    const std::size_t mask = bigger.size() - 1;
    for (std::uint32_t n = 0; n < grams_.size(); ++n) {
      if (grams_[n] & kUnigram) continue;
      std::size_t i = hash(grams_[n]) & mask;
      while (bigger[i] != 0) i = (i + 1) & mask;
      bigger[i] = n + 1;
    }
    slots_.swap(bigger);
  }

  std::vector<std::uint32_t> slots_;     // pairs: 1 + index into grams_/lists_, 0 for a free slot
  std::vector<std::uint32_t> unigrams_;  // field << 16 | character: the same
  std::vector<std::uint32_t> exact_;     // the same for characters as stored
  std::size_t pairs_ = 0;
  std::vector<std::uint64_t> grams_;
  std::vector<List> lists_;
  std::vector<std::uint32_t> order_;  // indexes into grams_/lists_ by ascending gram
};

// The characters of the field as stored (`shown` for a field not stored as text) that folding
// merges with others (exact_Kept), decoded as the folding decodes, so that they are the characters
// the search's byte comparison sees; and the adjacent pairs of stored characters of which at least
// one is such a character (stored_Pair_Kept), the twins written as their one form. A pair of
// characters that folding leaves alone is answered by the folded pair.
void add_stored_characters(const db::Statement& s, int column, const db::FieldInfo& field, std::u16string_view shown,
                           int index, std::int64_t id, GenerationPostings& postings) {
  // The character before as the pair takes it (0: none, or one that begins no pair), and whether
  // it is exact_Kept. A twin's one form is kept as the twin is, any other character is its own.
  char16_t before = 0;
  bool before_kept = false;
  const auto add = [&](char16_t c) {
    const bool kept = exact_Kept(c);
    if (kept) postings.add_exact(index, c, id);
    const char16_t one = fold_Twin(c);
    if (before != 0 && (kept || before_kept) && stored_Pair_Kept(before, one))
      postings.add_stored_pair(index, before, one, id);
    before = one;
    before_kept = kept;
  };
  if (field.type == db::FieldType::Text || field.type == db::FieldType::Memo) {
    const std::string_view bytes = s.column_bytes(column);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
      const Utf8Step c = utf8_Step(p, end);
      p += c.bytes;
      if (c.units == 1) {
        add(c.unit[0]);
      } else {
        before = 0;  // a four-byte character ends the pairs
        before_kept = false;
      }
    }
  } else {
    for (char16_t c : shown) add(c);
  }
}

// Records read between two calls of `within` while a generation is built.
constexpr std::int64_t kRecordsBetweenEvents = 1024;

// Reads the records with ids in (first, last] through `c` into `postings`. `within(id)` is called
// every thousand or so records read (the panel moves and events run during a long block).
void collect_generation(db::Connection& c, std::int64_t first, std::int64_t last, GenerationPostings& postings,
                        const std::function<void(std::int64_t)>& within) {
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

  db::Statement s = c.prepare(sql);
  s.bind_int64(1, first);
  s.bind_int64(2, last);
  std::u16string text, shown;
  std::int64_t read = 0;
  while (s.step()) {
    const std::int64_t id = s.column_int64(0);
    if (within && ++read % kRecordsBetweenEvents == 0) within(id);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const db::FieldInfo& info = table->schema.fields[fields[i]];
      if (!field_text(s, static_cast<int>(i) + 1, info, text, shown)) continue;
      const int field = static_cast<int>(i);
      for (std::size_t k = 0; k < text.size(); ++k) {
        postings.add_unigram(field, text[k], id);
        if (k + 1 < text.size()) postings.add_bigram(field, text[k], text[k + 1], id);
      }
      add_stored_characters(s, static_cast<int>(i) + 1, info, shown, field, id, postings);
    }
  }
  postings.sort();
}

// Writes generation `gen` over the ids in (first, last] (in the caller's transaction).
void write_generation(db::Connection& c, std::int64_t gen, std::int64_t first, std::int64_t last,
                      const GenerationPostings& postings) {
  db::Statement insert = c.prepare("INSERT INTO kel_search_grams4 (key, ids) VALUES (?1, ?2)");
  postings.for_each_sorted([&](std::uint64_t gram, const std::string& blob) {
    sqlite3_reset(insert.handle());
    sqlite3_bind_int64(insert.handle(), 1, postings_Key(gen, gram));
    sqlite3_bind_blob(insert.handle(), 2, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
    if (sqlite3_step(insert.handle()) != SQLITE_DONE) c.fail(sqlite3_errcode(c.handle()));
  });
  db::Statement state = c.prepare("INSERT INTO kel_search_state (gen, first_id, last_id) VALUES (?1, ?2, ?3)");
  state.bind_int64(1, gen);
  state.bind_int64(2, first);
  state.bind_int64(3, last);
  state.run();
}

// The blocks of one update, read by threads of their own (each over a read-only connection of its
// own: a connection stays in one thread) a few blocks ahead of the one written, and written in
// order by the caller's thread, which alone shows the progress.
class ParallelBlocks {
 public:
  struct Block {
    std::int64_t gen, first, last;
  };

  // `threads` readers over the file at `path`; at most `threads` + 1 blocks are held at a time.
  ParallelBlocks(std::filesystem::path path, std::vector<Block> blocks, unsigned threads)
      : path_(std::move(path)), blocks_(std::move(blocks)), results_(blocks_.size()), ahead_(threads + 1) {
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { read_blocks(); });
  }
  ~ParallelBlocks() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      cancel_ = true;
    }
    changed_.notify_all();
    // Readers in the middle of a block give it up at their next look (every thousand records).
    for (std::thread& t : workers_) t.join();
  }
  ParallelBlocks(const ParallelBlocks&) = delete;
  ParallelBlocks& operator=(const ParallelBlocks&) = delete;

  // The postings of block `i` (taken in order), or null when no reader could give them (the
  // caller reads that block itself). `waiting()` is called every few milliseconds meanwhile.
  std::unique_ptr<GenerationPostings> take(std::size_t i, const std::function<void()>& waiting) {
    std::unique_lock<std::mutex> lock(mutex_);
    taken_ = i;
    changed_.notify_all();
    while (!results_[i].ready && !(readers_failed_ == workers_.size())) {
      if (changed_.wait_for(lock, std::chrono::milliseconds(30)) == std::cv_status::timeout && waiting) {
        lock.unlock();
        waiting();
        lock.lock();
      }
    }
    std::unique_ptr<GenerationPostings> out = std::move(results_[i].postings);
    taken_ = i + 1;
    changed_.notify_all();
    return out;
  }

 private:
  struct Cancelled {};
  struct Result {
    bool ready = false;
    std::unique_ptr<GenerationPostings> postings;  // null when ready: the reader failed
  };

  void read_blocks() {
    try {
      std::shared_ptr<db::Connection> own = db::Connection::open(path_, true);
      while (true) {
        std::size_t i;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          changed_.wait(lock, [&] { return cancel_ || next_ >= blocks_.size() || next_ < taken_ + ahead_; });
          if (cancel_ || next_ >= blocks_.size()) return;
          i = next_++;
        }
        auto postings = std::make_unique<GenerationPostings>();
        bool ok = true;
        try {
          collect_generation(*own, blocks_[i].first, blocks_[i].last, *postings, [this](std::int64_t) {
            if (cancel_) throw Cancelled{};
          });
        } catch (const Cancelled&) {
          return;
        } catch (...) {
          ok = false;
        }
        {
          std::lock_guard<std::mutex> lock(mutex_);
          results_[i].ready = true;
          if (ok) results_[i].postings = std::move(postings);
        }
        changed_.notify_all();
        if (!ok) throw std::runtime_error("block not read");
      }
    } catch (...) {
      // The caller reads what this thread would have read.
      std::lock_guard<std::mutex> lock(mutex_);
      ++readers_failed_;
      for (std::size_t i = next_; i < blocks_.size(); ++i) results_[i].ready = readers_failed_ == workers_.size();
      changed_.notify_all();
    }
  }

  std::filesystem::path path_;
  std::vector<Block> blocks_;
  std::vector<Result> results_;
  std::size_t ahead_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;   // the next block a reader takes
  std::size_t taken_ = 0;  // the block the writer waits for or took last
  std::size_t readers_failed_ = 0;
  std::atomic<bool> cancel_{false};
};

// Readers for an update of `blocks` blocks: none (the caller's thread reads) inside a transaction
// (its changes are seen by its own connection only), for a file without a path, on one core, or
// for a single block.
unsigned reader_threads(db::Database& data, std::size_t blocks) {
  db::Connection& c = *data.connection();
  if (data.in_transaction() || c.path().empty() || blocks < 2) return 0;
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores < 2) return 0;
  return static_cast<unsigned>(std::min<std::size_t>({cores - 1, kIndexReaders, blocks}));
}

struct Generation {
  std::int64_t gen, first_id, last_id;
};

std::vector<Generation> read_Generations(db::Connection& c) {
  std::vector<Generation> out;
  db::Statement s = c.prepare("SELECT gen, first_id, last_id FROM kel_search_state ORDER BY gen");
  while (s.step()) out.push_back({s.column_int64(0), s.column_int64(1), s.column_int64(2)});
  return out;
}

void drop_Generation(db::Connection& c, std::int64_t gen) {
  db::Statement rows = c.prepare("DELETE FROM kel_search_grams4 WHERE key >= ?1 AND key < ?2");
  rows.bind_int64(1, postings_Key(gen, 0));
  rows.bind_int64(2, postings_Key(gen + 1, 0));
  rows.run();
  db::Statement state = c.prepare("DELETE FROM kel_search_state WHERE gen = ?1");
  state.bind_int64(1, gen);
  state.run();
}

}  // namespace

std::uint64_t unigram_Key(int field, char16_t c) {
  return (static_cast<std::uint64_t>(field) << 33) | kUnigram | (static_cast<std::uint64_t>(c) << 16);
}

std::uint64_t exact_Key(int field, char16_t c) { return unigram_Key(field, c) | 1; }

std::uint64_t stored_Pair_Key(int field, char16_t a, char16_t b) { return bigram_Key(field, a, b) | kStoredPair; }

bool stored_Pair_Kept(char16_t a, char16_t b) {
  const auto pairable = [](char16_t c) { return c != 0 && c != 0xFFFD && !(c >= 0xD800 && c < 0xE000); };
  return pairable(a) && pairable(b) && (exact_Kept(a) || exact_Kept(b));
}

bool exact_Kept(char16_t c) {
  static const std::vector<bool> kept = [] {
    std::vector<bool> out(0x10000, false);
    for (std::uint32_t x = 0; x < 0x10000; ++x) {
      const char16_t ch = static_cast<char16_t>(x);
      out[x] = !fold_Stable(ch) && ch != 0xFFFD && !(ch >= 0xD800 && ch < 0xE000);
    }
    return out;
  }();
  return kept[c];
}

std::uint64_t bigram_Key(int field, char16_t a, char16_t b) {
  return (static_cast<std::uint64_t>(field) << 33) | (static_cast<std::uint64_t>(a) << 16) | b;
}

IndexState read_IndexState(db::Connection& c) {
  IndexState state;
  if (!has_table(c, "kel_search_grams4") || !has_table(c, "kel_search_state") || !has_table(c, db::kChangedRowsTable))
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
  state.dirty += db::count_OutsideChanges(c);
  return state;
}

// Where update_Index starts reading: after the last generation, or at the first of the small
// generations at the end that it merges with the new records.
std::int64_t update_Start(const std::vector<Generation>& gens, std::int64_t block) {
  std::size_t small = 0;
  while (small < gens.size() && gens[gens.size() - 1 - small].last_id - gens[gens.size() - 1 - small].first_id < block)
    ++small;
  if (small >= kSmallGenerations) return gens[gens.size() - small].first_id;
  return gens.empty() ? 0 : gens.back().last_id;
}

std::int64_t update_Work(db::Connection& c, std::int64_t block) {
  block = std::clamp<std::int64_t>(block, 1, kIndexBlock);
  std::int64_t max_id = 0;
  {
    db::Statement s = c.prepare("SELECT coalesce(max(rowid), 0) FROM " + c.table(u"ログ")->quoted_name);
    if (s.step()) max_id = s.column_int64(0);
  }
  if (!read_IndexState(c).present) return max_id;
  const std::vector<Generation> gens = read_Generations(c);
  // Nothing new: nothing is read, the small generations are merged only along with new records.
  if (!gens.empty() && gens.back().last_id >= max_id) return 0;
  return max_id - update_Start(gens, block);
}

void update_Index(db::Database& data, const std::function<bool(std::int64_t)>& progress, std::int64_t block) {
  db::Connection& c = *data.connection();
  block = std::clamp<std::int64_t>(block, 1, kIndexBlock);
  {
    db::Transaction t(data);
    create_tables(data);
    t.commit();
  }
  c.note_change();
  std::int64_t max_id = 0;
  {
    db::Statement s = c.prepare("SELECT coalesce(max(rowid), 0) FROM " + c.table(u"ログ")->quoted_name);
    if (s.step()) max_id = s.column_int64(0);
  }
  const std::vector<Generation> gens = read_Generations(c);
  std::int64_t from = gens.empty() ? 0 : gens.back().last_id;
  std::int64_t gen = gens.empty() ? 0 : gens.back().gen;
  if (from >= max_id) return;

  // Small updates (an import of a few mails) leave small generations behind; once there are many
  // of them at the end, they are read again together with the new records, so that a gram's ids
  // stay in few rows.
  std::size_t small = 0;
  while (small < gens.size() && gens[gens.size() - 1 - small].last_id - gens[gens.size() - 1 - small].first_id < block)
    ++small;
  if (small >= kSmallGenerations) {
    db::Transaction t(data);
    for (std::size_t i = gens.size() - small; i < gens.size(); ++i) drop_Generation(c, gens[i].gen);
    t.commit();
    c.note_change();
    from = gens[gens.size() - small].first_id;
    gen = gens[gens.size() - small].gen - 1;
  }

  // Blocks of ids (records may be missing in between; ids are counted, not records).
  std::vector<ParallelBlocks::Block> blocks;
  for (std::int64_t at = from; at < max_id; at += block) blocks.push_back({++gen, at, std::min(max_id, at + block)});
  const unsigned threads = reader_threads(data, blocks.size());
  std::optional<ParallelBlocks> readers;
  if (threads > 0) readers.emplace(c.path(), blocks, threads);

  std::int64_t done = 0;
  bool stop = false;
  for (std::size_t i = 0; i < blocks.size() && !stop; ++i) {
    const ParallelBlocks::Block& b = blocks[i];
    // While a block is read the progress is shown too; a stop asked for then ends the build once
    // the block is written.
    const auto within = [&](std::int64_t id) {
      if (progress && !progress(done + std::max<std::int64_t>(0, id - b.first))) stop = true;
    };
    std::unique_ptr<GenerationPostings> postings;
    if (readers) postings = readers->take(i, [&] { within(b.first); });
    if (!postings) {
      postings = std::make_unique<GenerationPostings>();
      collect_generation(c, b.first, b.last, *postings, progress ? within : std::function<void(std::int64_t)>{});
    }
    {
      db::Transaction t(data);
      write_generation(c, b.gen, b.first, b.last, *postings);
      t.commit();
    }
    c.note_change();
    done += b.last - b.first;
    if (stop || (progress && !progress(done))) break;
  }
}

void rebuild_Index(db::Database& data, const std::function<bool(std::int64_t)>& progress, std::int64_t block) {
  db::drop_DerivedTables(*data.connection());
  update_Index(data, progress, block);
}

IdList read_Postings(db::Connection& c, std::uint64_t key) {
  IdList out;
  std::vector<std::int64_t> gens;
  {
    db::Statement g = c.prepare("SELECT gen FROM kel_search_state ORDER BY gen");
    while (g.step()) gens.push_back(g.column_int64(0));
  }
  db::Statement s = c.prepare("SELECT ids FROM kel_search_grams4 WHERE key = ?1");
  for (std::int64_t gen : gens) {
    sqlite3_reset(s.handle());
    sqlite3_bind_int64(s.handle(), 1, postings_Key(gen, key));
    const int rc = sqlite3_step(s.handle());
    if (rc == SQLITE_ROW) {
      const void* blob = sqlite3_column_blob(s.handle(), 0);
      const int size = sqlite3_column_bytes(s.handle(), 0);
      if (blob != nullptr)
        decode_into(std::string_view(static_cast<const char*>(blob), static_cast<std::size_t>(size)), out);
    } else if (rc != SQLITE_DONE) {
      c.fail(sqlite3_errcode(c.handle()));
    }
  }
  return out;
}

IdList read_DirtyIds(db::Connection& c) {
  IdList out;
  {
    db::Statement s = c.prepare(std::string("SELECT id FROM ") + db::kChangedRowsTable + " ORDER BY id");
    while (s.step()) out.push_back(s.column_int64(0));
  }
  // Mails changed by other programs count as changed as well.
  const IdList outside = db::read_OutsideChanges(c);
  if (!outside.empty()) {
    IdList both;
    both.reserve(out.size() + outside.size());
    std::set_union(out.begin(), out.end(), outside.begin(), outside.end(), std::back_inserter(both));
    out = std::move(both);
  }
  return out;
}

}  // namespace kel::search
