#pragma once
// The word index of a data file: for each of the five searchable fields, which records hold each
// character and each pair of adjacent characters of the field's folded text (search/fold.h; the
// general date form for 日時), and which hold each character of the text as stored among those that
// folding merges with others (kana, Latin letters, digits, signs with a full-width twin: exact_Kept),
// and each pair of adjacent characters as stored of which at least one is such a character
// (stored_Pair_Kept), so that an exact search of one or two characters needs no record read and a
// longer one reads only the records that hold each of its pairs. A pair of two characters that
// folding leaves alone (kanji) is answered by the folded pair and adds nothing. It lives in plain
// tables of the data file:
//
//   kel_search_grams4 (key, ids)        ids: the record ids of one gram in one generation, sorted,
//                                       as varint differences; key = gen << 37 | gram (the gram's
//                                       key below, 37 bits)
//   kel_search_state (gen, first_id, last_id)  the ids a generation covers: first_id < id <= last_id
//   kel_search_dirty (id)               records changed or deleted since they were indexed (written
//                                       by the data layer, db/changed_rows.h)
//
// Records above the last generation's last_id (added since) and the records in kel_search_dirty
// are not answered by the index: the search reads them. Generations are built in blocks of
// records, so that building needs little memory (a few threads read the blocks ahead of the one
// written, each over a read-only connection of its own); new generations are added for new records (the
// import adds them as it stores mails, keep_IndexCurrent); many small generations at the end are
// merged into one. The engine's compaction and repair (db/compaction.h) leave the tables out; the
// data-file runs around them build the index in the new file before it is swapped in, as the
// legacy conversion does (search/index_build.h); a file that still lacks it gets it at its first
// search.
//
// The name of the grams table carries the layout and the folding it was built with
// (kel_search_postings: no stored characters; kel_search_grams: folding without the twins and the
// letter case of every script; kel_search_grams3: no stored pairs, the generation and the gram also
// in columns of their own). A file whose index has another name is indexed anew
// at the next search, which drops every kel_search_ table first.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"

namespace kel::search {

using IdList = std::vector<std::int64_t>;  // sorted record ids

// The key of a gram: field (index of kBoxFields), one character or a pair of the folded text, or
// one character as stored.
std::uint64_t unigram_Key(int field, char16_t c);
std::uint64_t bigram_Key(int field, char16_t a, char16_t b);
std::uint64_t exact_Key(int field, char16_t c);
// A pair of adjacent characters as stored, each twin as its one form (fold_Twin).
std::uint64_t stored_Pair_Key(int field, char16_t a, char16_t b);

// Whether the index keeps the stored occurrences of `c` apart (exact_Key): a character that
// folding merges with another, and not U+FFFD or half of a surrogate pair (malformed bytes and
// four-byte characters give those).
bool exact_Kept(char16_t c);
// Whether the index keeps the stored pair (a, b) (twins as their one form): at least one of the two
// is exact_Kept, and neither is U+0000, U+FFFD or half of a surrogate pair.
bool stored_Pair_Kept(char16_t a, char16_t b);

struct IndexState {
  bool present = false;         // the tables exist
  std::int64_t indexed_to = 0;  // the records with ids up to here are in the index
  int generations = 0;
  std::int64_t dirty = 0;  // rows in kel_search_dirty and kel_outside_changes
};

IndexState read_IndexState(db::Connection& connection);

// Records per generation while building.
inline constexpr std::int64_t kIndexBlock = 10000;
// Threads that read the records of the blocks ahead of the one written (when the file allows it).
inline constexpr std::size_t kIndexReaders = 4;
// Small generations at the end that the next update merges with the new records.
inline constexpr std::size_t kSmallGenerations = 8;

// Creates the tables when missing and indexes the records above `indexed_to` in generations of
// kIndexBlock records. `progress(records done)` is called after each block and every thousand or so
// records within one; it returns false to stop: the block being built is finished and written,
// and no other is begun (the generations written stay). Runs in its own transactions.
void update_Index(db::Database& data, const std::function<bool(std::int64_t)>& progress = {},
                  std::int64_t block = kIndexBlock);

// The number of record ids update_Index would read now (its `progress` counts up to it).
std::int64_t update_Work(db::Connection& connection, std::int64_t block = kIndexBlock);

// Drops the index and builds it anew from every record.
void rebuild_Index(db::Database& data, const std::function<bool(std::int64_t)>& progress = {},
                   std::int64_t block = kIndexBlock);

// The ids of a gram over all generations.
IdList read_Postings(db::Connection& connection, std::uint64_t key);

// The ids of kel_search_dirty, with those that other programs changed (db/changed_rows.h).
IdList read_DirtyIds(db::Connection& connection);

}  // namespace kel::search
