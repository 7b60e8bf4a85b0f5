#include "legacy/migration.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "db/compaction.h"
#include "db/data_file.h"
#include "db/database.h"
#include "db/db_error.h"
#include "db/messages.h"
#include "jcode/ignore_case.h"
#include "jcode/utf8.h"
#include "legacy/guarded_run.h"
#include "legacy/legacy_file.h"

namespace kel::legacy {

namespace fs = std::filesystem;

namespace {

// How long the library may take, in a child, to read a legacy file's catalog; and every row: a
// fixed part and one second per 4 MB of file (rows are read at well over 20 MB a second).
constexpr std::chrono::milliseconds kInspectLimit{20000};
std::chrono::milliseconds read_limit(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  return std::chrono::milliseconds(20000 + (ec ? 0 : static_cast<std::int64_t>(size / (4 << 20)) * 1000));
}

// Reads every row of the data file's tables as the conversion will (the dry run in a child):
// 0 when all could be read, 1 when the reader refused the file.
int read_everything(const fs::path& path) {
  try {
    LegacyFile file = LegacyFile::open(path);
    std::vector<db::Value> values;
    for (std::u16string_view name : {kLogTable, kFormatTable, kNameTable}) {
      if (!file.find_table(name)) continue;
      LegacyTable table = file.open_table(name);
      while (table.next_row(values)) {
      }
    }
    return 0;
  } catch (const LegacyError&) {
    return 1;
  }
}

// Rows written between commits: few enough to keep the journal small, many enough to be fast.
constexpr std::int64_t kRowsPerCommit = 2000;

struct Stopped {};

std::u16string shown(const fs::path& path) { return utf8::to_utf16(path.string()); }

std::u16string number_text(std::int64_t n) {
  std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

bool name_taken(const fs::path& folder, std::u16string_view name) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (equal_IgnoringCase(utf8::to_utf16(it->path().filename().string()), name)) return true;
  return false;
}

// A name in `folder` that no file has: stem & suffix & n & extension (n empty at first).
fs::path free_name(const fs::path& folder, const std::string& stem, const std::string& suffix,
                   const std::string& extension) {
  for (int n = 1;; ++n) {
    std::string name = stem + suffix + (n == 1 ? "" : std::to_string(n)) + extension;
    if (!name_taken(folder, utf8::to_utf16(name))) return folder / name;
  }
}

// One run: the counters the progress protocol shows and the stop test.
struct Run {
  const MigrationHooks& hooks;
  std::int64_t done = 0;

  void row_done() {
    ++done;
    if (hooks.progress) hooks.progress(static_cast<std::int32_t>(std::min<std::int64_t>(done, INT32_MAX)), 0);
    if (hooks.stop_requested && hooks.stop_requested()) throw Stopped{};
  }
};

// Deletes the rows a table has (through the adapter, so every write path sees it).
void clear_table(db::Database& db, std::u16string_view table) {
  db::RecordSet set = db.open_record_set(table, db::RecordSetType::Dynaset);
  for (set.move_first(); !set.eof(); set.move_next()) set.delete_current();
}

std::int64_t copy_rows(LegacyTable& source, db::Database& db, std::u16string_view target_table, Run& run,
                       MigrationResult& result) {
  db::RecordSet target = db.open_record_set(target_table, db::RecordSetType::Table);
  const db::TableSchema& schema = target.schema();
  std::vector<int> place(source.columns().size(), -1);
  for (std::size_t i = 0; i < source.columns().size(); ++i) {
    place[i] = schema.find(source.columns()[i].name);
    if (place[i] < 0)
      result.notes.push_back(u"表「" + source.name() + u"」の列「" + source.columns()[i].name +
                             u"」は新しいデータファイルにないため移していません。");
  }
  std::vector<db::Value> values;
  std::int64_t rows = 0;
  // Row numbers ("ID") already brought over: a later row with the same number cannot be stored
  // beside the first one; it stays in the legacy file only and is counted.
  std::unordered_set<std::int64_t> counters;
  std::int64_t repeated_counters = 0;
  std::int64_t row_number = 0;  // in the legacy table
  db.begin_transaction();
  while (source.next_row(values)) {
    ++row_number;
    bool repeated = false;
    target.add_new();
    for (std::size_t i = 0; i < values.size() && !repeated; ++i) {
      if (place[i] < 0) continue;
      const db::FieldInfo& field = schema.fields[place[i]];
      try {
        if (field.auto_increment) {
          if (values[i].kind() != db::Value::Kind::Integer) continue;
          repeated = !counters.insert(values[i].integer()).second;
          if (!repeated) target.set_counter(values[i].integer());
        } else {
          target.set_value(place[i], values[i]);
        }
      } catch (const db::DbError&) {
        target.cancel_update();
        throw LegacyError(u"表「" + source.name() + u"」の " + number_text(row_number) + u" 行目の列「" + field.name +
                          u"」の値を移すことができません。");
      }
    }
    if (repeated) {
      target.cancel_update();
      ++repeated_counters;
      run.row_done();
      continue;
    }
    try {
      target.update();
    } catch (const db::DbError& e) {
      if (target.edit_mode() != db::EditMode::None) target.cancel_update();
      throw LegacyError(u"表「" + source.name() + u"」の " + number_text(row_number) + u" 行目を書き込めません。" +
                        e.description());
    }
    ++rows;
    if (rows % kRowsPerCommit == 0) {
      db.commit();
      db.begin_transaction();
    }
    run.row_done();
  }
  db.commit();
  if (source.bad_dates() > 0)
    result.notes.push_back(u"表「" + source.name() + u"」の " + number_text(source.bad_dates()) +
                           u" 個の日付は範囲外のため空にしました。");
  if (repeated_counters > 0)
    result.notes.push_back(u"表「" + source.name() + u"」の " + number_text(repeated_counters) +
                           u" 行は ID が前の行と重複するため移していません（同じ ID の最初の行を移しました）。");
  // More rows than the table states: rows the file marks in a way the library reads although they
  // may have been deleted.
  if (source.rows_read() > source.row_count())
    result.notes.push_back(u"表「" + source.name() + u"」は " + number_text(source.row_count()) + u" 行のはずですが " +
                           number_text(source.rows_read()) +
                           u" 行ありました。削除済みの行が含まれている可能性があります。");
  // Fewer: a count the file kept after a deletion, or rows the file lost; the rows read are moved.
  if (source.rows_read() < source.row_count())
    result.notes.push_back(u"表「" + source.name() + u"」は " + number_text(source.row_count()) + u" 行のはずですが " +
                           number_text(source.rows_read()) + u" 行しか読めませんでした。読めた " +
                           number_text(source.rows_read()) + u" 行を移しました。");
  return rows;
}

// The import cuts mails with the template's formats and looks their target names up by id in the
// data file's "名称": a legacy "名称" that names an id otherwise would send fields elsewhere.
void compare_field_names(const fs::path& converted, const fs::path& template_path, MigrationResult& result) {
  auto names = [](const fs::path& path) {
    std::vector<std::pair<db::Value, std::u16string>> rows;
    db::Database db = db::Database::open(path, db::OpenOptions{.read_only = true});
    db::RecordSet set = db.open_record_set(kNameTable);
    for (set.move_first(); !set.eof(); set.move_next()) rows.emplace_back(set.value(u"id"), set.text(u"名称"));
    return rows;
  };
  const auto converted_names = names(converted);
  for (const auto& row : names(template_path)) {
    const db::Value& id = row.first;
    const std::u16string& name = row.second;
    auto it =
        std::find_if(converted_names.begin(), converted_names.end(), [&](const auto& r) { return r.first == id; });
    if (it != converted_names.end() && it->second == name) continue;
    result.notes.push_back(u"表「名称」の id " + id.to_text() + u" は「" +
                           (it != converted_names.end() ? it->second : u"") + u"」です。取り込みではこの id を「" +
                           name + u"」として使います。");
  }
}

}  // namespace

LegacyKind inspect_legacy_file(const fs::path& path) {
  if (!is_legacy_file(path)) return LegacyKind::NotLegacy;
  // In a child first: the library reads the whole catalog on opening, where damage can make it
  // loop or crash.
  const std::optional<int> kind = run_guarded(
      [&] {
        try {
          LegacyFile file = LegacyFile::open(path);
          if (!file.find_table(kLogTable)) return static_cast<int>(LegacyKind::OtherLegacy);
          LegacyTable log = file.open_table(kLogTable);
          return static_cast<int>(log.find_column(kSenderField) >= 0 ? LegacyKind::LegacyDataFile
                                                                     : LegacyKind::OtherLegacy);
        } catch (const LegacyError&) {
          return static_cast<int>(LegacyKind::Unreadable);
        }
      },
      kInspectLimit);
  return kind ? static_cast<LegacyKind>(*kind) : LegacyKind::Unreadable;
}

fs::path converted_path(const fs::path& legacy) {
  return free_name(legacy.parent_path(), legacy.stem().string(), "_new", ".mdb");
}

MigrationResult migrate_legacy_file(const fs::path& legacy, const fs::path& target, const fs::path& template_path,
                                    const MigrationHooks& hooks) {
  MigrationResult result;
  std::error_code ec;
  // A data file is a file named ".mdb", as the desktop program's commands require.
  const std::u16string target_name = utf8::to_utf16(target.filename().string());
  if (target_name.size() < 4 ||
      !equal_IgnoringCase(std::u16string_view(target_name).substr(target_name.size() - 4), u".mdb")) {
    result.error = db::wrong_extension_message(shown(target));
    return result;
  }
  if (fs::exists(target, ec) || name_taken(target.parent_path(), utf8::to_utf16(target.filename().string()))) {
    result.error = shown(target) + u"　は既にあります。";
    return result;
  }
  if (!fs::is_regular_file(template_path, ec)) {
    result.error = u"Kel.org\u3000がありません。";
    return result;
  }
  // Built under a scratch name beside the target; renamed only when complete and tested.
  const fs::path scratch = free_name(target.parent_path(), target.stem().string(), ".converting", ".tmp");
  db::remove_side_files(scratch);
  Run run{hooks};
  bool started = false;
  try {
    // The library reads the file in a child first; a file it hangs or crashes on is damaged. One
    // it refuses there is read here too, for the reason. The panel shows meanwhile (with no total
    // yet) and STOP ends the child.
    if (hooks.progress) hooks.progress(-3, 0);
    started = true;
    bool stop = false;
    const auto waiting = [&] {
      if (hooks.progress) hooks.progress(0, 0);
      stop = hooks.stop_requested && hooks.stop_requested();
      return !stop;
    };
    const std::optional<int> dry_run =
        run_guarded([&] { return read_everything(legacy); }, read_limit(legacy), waiting);
    if (stop) throw Stopped{};
    if (!dry_run) throw LegacyError(u"ファイルが壊れているため読むことができません。");
    LegacyFile file = LegacyFile::open(legacy);
    if (!file.find_table(kLogTable)) throw LegacyError(u"表「ログ」がありません。");
    std::vector<std::u16string> tables;
    std::int64_t total = 0;
    for (std::u16string_view name : {kLogTable, kFormatTable, kNameTable}) {
      if (!file.find_table(name)) {
        result.tables.push_back(TableCount{std::u16string(name), 0, true});
        continue;
      }
      LegacyTable table = file.open_table(name);
      if (name == kLogTable && table.find_column(kSenderField) < 0)
        throw LegacyError(u"表「ログ」に列「差出人」がありません。");
      tables.emplace_back(name);
      total += table.row_count();
    }
    if (!fs::copy_file(template_path, scratch, fs::copy_options::none, ec))
      throw LegacyError(shown(scratch) + u"　を作成できません。");
    if (hooks.progress) hooks.progress(-3, static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX)));
    {
      db::Database db = db::Database::open(scratch);
      // The scratch file is nobody's data until it is complete: no waits for the disk per batch;
      // it is flushed once before it takes the target's name.
      db.execute("PRAGMA synchronous = OFF");
      for (const std::u16string& name : tables) {
        LegacyTable table = file.open_table(name);
        clear_table(db, name);
        const std::int64_t rows = copy_rows(table, db, name, run, result);
        auto entry = std::find_if(result.tables.begin(), result.tables.end(),
                                  [&](const TableCount& t) { return t.table == name; });
        if (entry == result.tables.end()) entry = result.tables.insert(result.tables.end(), TableCount{name});
        entry->rows = rows;
      }
      db.close();
    }
    if (hooks.prepare_file) hooks.prepare_file(scratch);
    // Counts of the tables kept from the template.
    for (TableCount& count : result.tables) {
      if (!count.from_template) continue;
      db::Database db = db::Database::open(scratch, db::OpenOptions{.read_only = true});
      count.rows = db.open_record_set(count.table).record_count();
    }
    if (std::find(tables.begin(), tables.end(), kNameTable) != tables.end())
      compare_field_names(scratch, template_path, result);
    const db::DataFileTest test = db::test_data_file(scratch, shown(target));
    if (test.verdict != db::DataFileVerdict::Accepted) throw LegacyError(test.message);
    if (!db::sync_file(scratch)) throw LegacyError(shown(scratch) + u"　を書き込めません。");
    // link() refuses an existing name, so a file that appeared meanwhile is never replaced.
    if (::link(scratch.c_str(), target.c_str()) != 0) throw LegacyError(shown(target) + u"　を作成できません。");
    fs::remove(scratch, ec);
    db::sync_folder(target.parent_path());
    if (hooks.progress) {
      hooks.progress(-4, 0);
      hooks.progress(-2, 0);
    }
    // The table rows in the order of the data file.
    std::stable_sort(result.tables.begin(), result.tables.end(), [](const TableCount& a, const TableCount& b) {
      auto rank = [](const std::u16string& t) { return t == kLogTable ? 0 : t == kFormatTable ? 1 : 2; };
      return rank(a.table) < rank(b.table);
    });
    result.succeeded = true;
    return result;
  } catch (const Stopped&) {
    result.stopped = true;
    result.error = u"中断しました。";
  } catch (const LegacyError& e) {
    result.error = e.text();
  } catch (const db::DbError& e) {
    result.error = utf8::to_utf16(e.what());
  } catch (const std::exception& e) {
    result.error = utf8::to_utf16(e.what());
  }
  if (started && hooks.progress) hooks.progress(-2, 0);
  db::remove_side_files(scratch);
  fs::remove(scratch, ec);
  result.tables.clear();
  return result;
}

std::u16string convert_question(std::u16string_view legacy_path, std::u16string_view target_path) {
  return std::u16string(legacy_path) + u"　は以前の形式のデータファイルです。\r\n" +
         u"新しいデータファイルに変換して開きますか？\r\n\r\n変換先：" + std::u16string(target_path) +
         u"\r\n（元のファイルは変更しません）";
}

std::u16string convert_failed_message(std::u16string_view reason) {
  return u"データファイルを変換できませんでした。\r\n" + std::u16string(reason);
}

}  // namespace kel::legacy
