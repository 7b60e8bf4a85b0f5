// Fuzz target for the search's word index. The input is a term and records: pieces separated by
// 0xFE, the first the term (its first byte picks the field and whether the search folds), each
// further one a record whose four text fields (差出人, 件名, 宛先, 内容) are separated by 0xFF. Texts
// are made valid UTF-8. The first half of the records is indexed in small generations, the rest is
// added after. Checks: no crash, and the index's hits equal a plain reading of every record (the
// folded term in the folded field text, or the term's bytes in the stored bytes).

#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "jcode/utf8.h"
#include "search/fold.h"
#include "search/index_search.h"
#include "search/word_index.h"

namespace {

namespace fs = std::filesystem;
using Record = std::array<std::string, 4>;
constexpr int kBoxIndex[] = {2, 1, 4, 0};  // the fields' places in kBoxFields

std::string valid_utf8(std::string_view bytes) {
  return kel::utf8::from_utf16(kel::utf8::to_utf16(std::string(bytes)));
}

const fs::path& data_file() {
  static const fs::path file = fs::temp_directory_path() / ("word-index-fuzz-" + std::to_string(::getpid()) + ".mdb");
  return file;
}

void insert(sqlite3* db, const std::vector<Record>& records, std::size_t from, std::size_t to) {
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO \"ログ\" (\"差出人\", \"件名\", \"宛先\", \"内容\") VALUES (?1, ?2, ?3, ?4)", -1,
                     &s, nullptr);
  for (std::size_t r = from; r < to; ++r) {
    for (int f = 0; f < 4; ++f)
      sqlite3_bind_text(s, f + 1, records[r][f].data(), static_cast<int>(records[r][f].size()), SQLITE_STATIC);
    if (sqlite3_step(s) != SQLITE_DONE) std::abort();
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kel::search;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t end = input.find('\xfe');
  if (end == std::string_view::npos || end == 0 || end > 24) return 0;
  const int field = static_cast<unsigned char>(input[0]) % 4;
  const bool fold = (static_cast<unsigned char>(input[0]) / 4) % 2 == 0;
  const std::string term = valid_utf8(input.substr(1, end - 1));
  if (term.empty()) return 0;
  std::vector<Record> records;
  for (std::size_t at = end + 1; at <= input.size() && records.size() < 64;) {
    std::size_t next = input.find('\xfe', at);
    if (next == std::string_view::npos) next = input.size();
    std::string_view piece = input.substr(at, next - at);
    Record record;
    for (int f = 0; f < 4; ++f) {
      const std::size_t cut = piece.find('\xff');
      record[f] = valid_utf8(piece.substr(0, cut));
      piece = cut == std::string_view::npos ? std::string_view() : piece.substr(cut + 1);
    }
    records.push_back(std::move(record));
    at = next + 1;
  }

  std::error_code ec;
  fs::remove(data_file(), ec);
  sqlite3* raw = nullptr;
  if (sqlite3_open(data_file().c_str(), &raw) != SQLITE_OK) std::abort();
  sqlite3_exec(raw,
               "CREATE TABLE \"ログ\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"差出人\" VARCHAR(255), \"日時\" "
               "DATETIME, \"宛先\" VARCHAR(255), \"ＣＣ\" VARCHAR(255), \"件名\" VARCHAR(255), \"内容\" TEXT, \"Flg\" "
               "BOOLEAN NOT NULL DEFAULT 0, \"formatno\" SMALLINT)",
               nullptr, nullptr, nullptr);
  const std::size_t half = records.size() / 2;
  insert(raw, records, 0, half);
  sqlite3_close(raw);

  index_Policy() = {0, 1000, 2, 1 << 30};
  {
    kel::db::Database db = kel::db::Database::open(data_file());
    update_Index(db, {}, 2);
    db.close();
  }
  if (sqlite3_open(data_file().c_str(), &raw) != SQLITE_OK) std::abort();
  insert(raw, records, half, records.size());
  sqlite3_close(raw);

  kel::db::Database db = kel::db::Database::open(data_file());
  const Conditions conditions{{std::u16string(kBoxFields[kBoxIndex[field]]), kel::utf8::to_utf16(term)}};
  bool stopped = false;
  const std::optional<IdList> hits = find_IndexedHits(
      db, conditions, 1, -1, 0, fold, [] { return false; }, &stopped);
  db.close();
  if (!hits) return 0;
  IdList expected;
  const std::u16string folded_term = fold_Text(kel::utf8::to_utf16(term));
  for (std::size_t r = 0; r < records.size(); ++r) {
    bool found = false;
    if (fold) {
      std::u16string folded;
      fold_AppendUtf8(records[r][field], folded);
      found = folded.find(folded_term) != std::u16string::npos;
    } else {
      found = records[r][field].find(term) != std::string::npos;
    }
    if (found) expected.push_back(static_cast<std::int64_t>(r) + 1);
  }
  if (*hits != expected) std::abort();
  return 0;
}
