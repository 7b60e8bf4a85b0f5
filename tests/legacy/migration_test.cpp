// Converting legacy files into new data files: every table, row and value, the row numbers, the
// template's rows of "format" and "名称" replaced, the progress protocol and STOP, refusals and
// damaged files; the legacy file is never changed.

#include "legacy/migration.h"

#include <gtest/gtest.h>

#include "db/data_file.h"
#include "db/database.h"
#include "legacy/legacy_file.h"
#include "legacy_expected.h"
#include "test_support.h"

namespace kel::legacy {
namespace {

using namespace kel::legacy::test;
using db::test::jet_corpus;
using db::test::read_bytes;
using db::test::TempDir;
using db::test::template_file;
using db::test::write_bytes;
namespace fs = std::filesystem;

fs::path own_fixture() { return fs::path(KEL_TEST_DATA_DIR) / "kel_tables_jet4.mdb"; }

// The rows of a table of a data file in row id order, through the adapter; `columns` by name.
std::vector<std::vector<db::Value>> data_rows(const fs::path& path, std::u16string_view table,
                                              const std::vector<std::u16string>& columns) {
  db::Database db = db::Database::open(path, db::OpenOptions{.read_only = true});
  db::RecordSet set = db.open_record_set(table);
  std::vector<std::vector<db::Value>> rows;
  for (set.move_first(); !set.eof(); set.move_next()) {
    std::vector<db::Value> row;
    for (const std::u16string& c : columns) row.push_back(set.value(c));
    rows.push_back(row);
  }
  return rows;
}

// The column order is part of the check: `data_rows` fills each row in this order, and the
// expected rows of "ログ" are compared with it value by value.
const std::vector<std::u16string> kLogColumns = {u"ID",   u"差出人", u"日時", u"宛先",    u"ＣＣ",
                                                 u"件名", u"内容",   u"Flg",  u"formatno"};

// Files in a folder (the scratch file must never stay behind).
std::vector<std::string> files_in(const fs::path& folder) {
  // A directory iterator gives names in no fixed order, so they are sorted before being compared
  // with a literal list.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test works in its own temporary folder on a copy named old.mdb, so that name also appears
// in the folder listings the tests expect. `SetUp` keeps the bytes of the copy for the comparison
// in `TearDown`.
class Migration : public ::testing::Test {
 protected:
  void SetUp() override {
    legacy_ = dir_ / "old.mdb";
    fs::copy_file(own_fixture(), legacy_);
    legacy_bytes_ = read_bytes(legacy_);
  }
  // This runs after the test body even when a failed ASSERT has left it early, so refused and
  // stopped conversions are held to the same rule as successful ones.
  void TearDown() override { EXPECT_EQ(read_bytes(legacy_), legacy_bytes_) << "the legacy file was changed"; }

  TempDir dir_;
  fs::path legacy_;
  std::string legacy_bytes_;
};

TEST_F(Migration, EveryTableRowAndValue) {
  const fs::path target = dir_ / "old_new.mdb";
  std::vector<std::pair<int, int>> calls;
  MigrationHooks hooks;
  hooks.progress = [&](std::int32_t sw, std::int32_t leng) { calls.emplace_back(sw, leng); };
  const MigrationResult result = migrate_legacy_file(legacy_, target, template_file(), hooks);
  // Fatal on failure, because the lines below index into `result.tables`.
  ASSERT_TRUE(result.succeeded) << utf8::from_utf16(result.error);
  EXPECT_TRUE(result.notes.empty());
  ASSERT_EQ(result.tables.size(), 3u);
  EXPECT_EQ(result.tables[0].table, u"ログ");
  EXPECT_EQ(result.tables[0].rows, 3);
  EXPECT_EQ(result.tables[1].table, u"format");
  EXPECT_EQ(result.tables[1].rows, 2);
  EXPECT_EQ(result.tables[2].table, u"名称");
  EXPECT_EQ(result.tables[2].rows, 8);
  EXPECT_FALSE(result.tables[1].from_template);

  EXPECT_EQ(db::test_data_file(target, u"x").verdict, db::DataFileVerdict::Accepted);
  EXPECT_EQ(data_rows(target, u"ログ", kLogColumns), kel_tables_log_rows());
  // The template's own rows are gone: the legacy file's rows stand exactly in their place.
  EXPECT_EQ(data_rows(target, u"名称", {u"id", u"名称"}), kel_tables_name_rows());
  // The row numbers 1 and 12 must come over as they are, gap included, not be counted anew. The
  // last character of the second name lies outside the basic plane, so it only survives if both
  // halves of its surrogate pair are kept.
  const auto formats =
      data_rows(target, u"format", {u"id", u"巡回", u"file", u"check", u"コード変換", u"name", u"名称0"});
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_EQ(formats[0], (std::vector<db::Value>{id(1), db::Value(true), text(u"eml"), text(u""),
                                                text(u"ＪＩＳ->Ｓｊｉｓ"), text(u"標準"), id(2)}));
  EXPECT_EQ(formats[1], (std::vector<db::Value>{id(12), db::Value(false), text(u"log"), text(u"■受信"), db::Value(),
                                                text(u"旧ログ形式 𠮷"), id(8)}));

  // New rows continue after the highest row number brought over.
  {
    // Opened for writing this time; the inner block destroys the record set and the database
    // before the folder is listed at the end of the test.
    db::Database db = db::Database::open(target);
    db::RecordSet log = db.open_record_set(u"ログ", db::RecordSetType::Table);
    log.add_new();
    log.set_value(u"差出人", text(u"new"));
    log.update();
    // Goes to the row just written, so that the ID read next belongs to it and not to another
    // current row.
    log.go_to(log.last_modified());
    // The legacy rows carry the IDs 3, 7 and 10, so the next number is 11 and not 4, the number of
    // rows plus one.
    EXPECT_EQ(log.value(u"ID"), id(11));
  }

  // The progress protocol: the panel while the file is tried (events let through), then start
  // with the number of rows, one call per row, full, end.
  std::erase(calls, std::pair<int, int>{0, 0});
  // 13 is the total over all three tables: 3 rows of "ログ", 2 of "format" and 8 of "名称". The row
  // calls count through from 1 to 13 without starting again at each table. The (0, 0) calls were
  // taken out above, so their number and places are left open.
  std::vector<std::pair<int, int>> expected = {{-3, 0}, {-3, 13}};
  for (int i = 1; i <= 13; ++i) expected.emplace_back(i, 0);
  expected.insert(expected.end(), {{-4, 0}, {-2, 0}});
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(files_in(dir_.path()), (std::vector<std::string>{"old.mdb", "old_new.mdb"}));
}

TEST_F(Migration, FieldNamesThatDifferFromTheTemplateAreNoted) {
  // The legacy "名称" names id 4 "宛名" instead of "宛先" (the column "宛先" of "ログ" stays).
  const std::string from("\x9b\x5b\x48\x51", 4), to("\x9b\x5b\x0d\x54", 4);  // 宛先, 宛名 in UTF-16LE
  std::string bytes = legacy_bytes_;
  int replaced = 0;
  // The search goes on one byte after each hit, skipped hits included, so the loop moves forward
  // and ends.
  for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
    // The division rounds down to the start of the page: offset 30000 lies in page 7, which starts
    // at 28672. The first byte there is the page type.
    if (bytes[at / 4096 * 4096] != 0x01) continue;  // data pages only, not the table definitions
    // Both names take four bytes, so nothing behind the name moves and the offsets stored in the
    // page stay right.
    bytes.replace(at, from.size(), to);
    ++replaced;
  }
  // Without a hit the file would equal the original fixture and the checks below would say nothing
  // about differing names.
  ASSERT_GE(replaced, 1);
  write_bytes(dir_ / "names.mdb", bytes);
  const MigrationResult result = migrate_legacy_file(dir_ / "names.mdb", dir_ / "names_new.mdb", template_file());
  ASSERT_TRUE(result.succeeded) << utf8::from_utf16(result.error);
  ASSERT_EQ(result.notes.size(), 1u);
  EXPECT_EQ(result.notes[0], u"表「名称」の id 4 は「宛名」です。取り込みではこの id を「宛先」として使います。");
  // The row with id 4 is at index 3. It keeps the legacy name: the difference is reported in the
  // note, not corrected in the data.
  EXPECT_EQ(data_rows(dir_ / "names_new.mdb", u"名称", {u"名称"})[3], std::vector<db::Value>{text(u"宛名")});
}

TEST_F(Migration, StopLeavesNothing) {
  int rows = 0;
  MigrationHooks hooks;
  // Only row calls have a positive `sw`; the calls for panel, start, full and end are zero or
  // negative and leave the count alone.
  hooks.progress = [&](std::int32_t sw, std::int32_t) { rows += sw > 0; };
  // True only while the count stands at exactly 2, so the migration has to ask between the second
  // and the third row. If it asked less often, the count would pass 2 and the conversion would run
  // to its end.
  hooks.stop_requested = [&] { return rows == 2; };
  const MigrationResult result = migrate_legacy_file(legacy_, dir_ / "old_new.mdb", template_file(), hooks);
  EXPECT_FALSE(result.succeeded);
  EXPECT_TRUE(result.stopped);
  // Neither a half-filled target nor a scratch file may remain once rows have already been copied.
  EXPECT_EQ(files_in(dir_.path()), std::vector<std::string>{"old.mdb"});
}

TEST_F(Migration, NeverReplacesAFile) {
  write_bytes(dir_ / "taken.mdb", "mine");
  MigrationResult result = migrate_legacy_file(legacy_, dir_ / "taken.mdb", template_file());
  EXPECT_FALSE(result.succeeded);
  EXPECT_NE(result.error.find(u"既にあります"), std::u16string::npos);
  EXPECT_EQ(read_bytes(dir_ / "taken.mdb"), "mine");

  // A missing template is the second refusal; the listing below shows that x.mdb was not even
  // begun.
  result = migrate_legacy_file(legacy_, dir_ / "x.mdb", dir_ / "no_template.org");
  EXPECT_FALSE(result.succeeded);
  EXPECT_EQ(files_in(dir_.path()), (std::vector<std::string>{"old.mdb", "taken.mdb"}));
}

TEST_F(Migration, ConvertedNameBesideTheFile) {
  EXPECT_EQ(converted_path(legacy_), dir_ / "old_new.mdb");
  write_bytes(dir_ / "OLD_NEW.mdb", "");  // names are compared ignoring case
  write_bytes(dir_ / "old_new2.mdb", "");
  // OLD_NEW.mdb already takes the plain name and old_new2.mdb the first numbered one, so the
  // number goes up to 3. A plain existence check on a case-sensitive file system would miss the
  // first clash.
  EXPECT_EQ(converted_path(legacy_), dir_ / "old_new3.mdb");
}

TEST_F(Migration, WhatKindOfFile) {
  EXPECT_EQ(inspect_legacy_file(legacy_), LegacyKind::LegacyDataFile);
  EXPECT_EQ(inspect_legacy_file(template_file()), LegacyKind::NotLegacy);
  // The first page alone is still recognised as a legacy file, but its tables cannot be read; that
  // must be told apart from a file of another kind.
  write_bytes(dir_ / "cut.mdb", legacy_bytes_.substr(0, 4096));
  EXPECT_EQ(inspect_legacy_file(dir_ / "cut.mdb"), LegacyKind::Unreadable);
  if (fs::exists(jet_corpus() / "nwind.mdb")) {
    EXPECT_EQ(inspect_legacy_file(jet_corpus() / "nwind.mdb"), LegacyKind::OtherLegacy);
  }
}

TEST_F(Migration, FilesFromTheFieldAreConvertedWithANote) {
  struct Case {
    const char* file;
    std::int64_t log_rows;
    std::u16string note;
    std::u16string first_subject;
  };
  // In the first file the table claims 4 rows and 3 are found, so 3 are moved. In the second, one
  // row repeats an earlier ID and is left out, leaving 2. Both conversions succeed with exactly
  // one note.
  const std::vector<Case> cases = {
      {"row_count_one_more.mdb", 3,
       u"表「ログ」は 4 行のはずですが 3 行しか読めませんでした。読めた 3 行を移しました。", u"旧い記録"},
      {"duplicate_ids.mdb", 2,
       u"表「ログ」の 1 行は ID が前の行と重複するため移していません（同じ ID の最初の行を移しました）。", u"旧い記録"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path legacy = dir_ / c.file;
    fs::copy_file(fs::path(KEL_TEST_DATA_DIR) / c.file, legacy);
    // The added ending keeps .mdb last, as in duplicate_ids.mdb_out.mdb, because a target with
    // another extension is refused.
    const fs::path out = dir_ / (std::string(c.file) + "_out.mdb");
    const MigrationResult result = migrate_legacy_file(legacy, out, template_file());
    ASSERT_TRUE(result.succeeded) << utf8::from_utf16(result.error);
    EXPECT_EQ(result.notes, std::vector<std::u16string>{c.note});
    ASSERT_FALSE(result.tables.empty());
    EXPECT_EQ(result.tables[0].rows, c.log_rows);
    const auto rows = data_rows(out, kLogTable, {u"ID", u"件名"});
    ASSERT_EQ(static_cast<std::int64_t>(rows.size()), c.log_rows);
    EXPECT_EQ(rows[0][0].integer(), 3);
    EXPECT_EQ(rows[0][1].to_text(), c.first_subject);
    EXPECT_EQ(db::test_data_file(out, u"x").verdict, db::DataFileVerdict::Accepted);
  }
}

TEST_F(Migration, ATargetNotNamedMdbIsRefused) {
  // Only the last extension counts: out.mdb.bak is refused although .mdb occurs in it.
  for (const char* name : {"out.db", "out", "out.mdb.bak"}) {
    SCOPED_TRACE(name);
    const MigrationResult result = migrate_legacy_file(legacy_, dir_ / name, template_file());
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.error,
              utf8::to_utf16((dir_ / name).string()) + u"\r拡張子が違います。データファイルではありません｡");
    EXPECT_FALSE(fs::exists(dir_ / name));
  }
  // The extension is compared ignoring case.
  EXPECT_TRUE(migrate_legacy_file(legacy_, dir_ / "OUT.MDB", template_file()).succeeded);
}

TEST_F(Migration, DamagedFileChangesNothing) {
  // The page holding the rows of "ログ" turned into noise, and the file cut in half.
  const fs::path source =
      fs::exists(jet_corpus() / "sample_jet4.mdb") ? jet_corpus() / "sample_jet4.mdb" : own_fixture();
  const std::string bytes = read_bytes(source);
  std::vector<std::string> damaged = {bytes.substr(0, bytes.size() / 2), bytes.substr(0, 3 * 4096)};
  // In the own fixture this hits pages 4, 7 and 10, one per copy; page 7 holds the rows of "ログ".
  for (std::size_t page = 4; page * 4096 < bytes.size(); page += 3) {
    std::string copy = bytes;
    // The first 16 bytes stay, so the page keeps its type and row count and still looks like a
    // proper page. The noise is computed, not random, so each run damages the file in the same
    // way: byte 16 becomes 16 * 7919 % 251 = 200.
    for (std::size_t i = 16; i < 4096; ++i) copy[page * 4096 + i] = static_cast<char>(i * 7919 % 251);
    damaged.push_back(copy);
  }
  int refused = 0;
  for (std::size_t k = 0; k < damaged.size(); ++k) {
    const fs::path path = dir_ / ("damaged" + std::to_string(k) + ".mdb");
    write_bytes(path, damaged[k]);
    const MigrationResult result = migrate_legacy_file(path, dir_ / "out.mdb", template_file());
    EXPECT_EQ(read_bytes(path), damaged[k]);
    if (result.succeeded) {  // the noise missed every page that matters: the result is still sound
      EXPECT_EQ(db::test_data_file(dir_ / "out.mdb", u"x").verdict, db::DataFileVerdict::Accepted);
      // All copies share one target name. Left in place, this file would make the next conversion
      // fail because the target exists, and that would be counted as a refusal of the damage.
      fs::remove(dir_ / "out.mdb");
      continue;
    }
    ++refused;
    EXPECT_FALSE(result.error.empty());
    EXPECT_FALSE(fs::exists(dir_ / "out.mdb"));
    fs::remove(path);
  }
  // The bound equals the number of cut copies; a copy with noise may go either way.
  EXPECT_GE(refused, 2);
  // Nothing but the files of the test is left (no scratch file).
  for (const std::string& name : files_in(dir_.path())) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST(MigrationCorpus, SampleJet4EveryValueAndTheTemplateTables) {
  if (!fs::exists(jet_corpus() / "sample_jet4.mdb")) GTEST_SKIP() << "legacy corpus not found";
  TempDir dir;
  const fs::path target = dir / "sample.mdb";
  // The corpus file is read in place and this test has no fixture class, so it compares the bytes
  // itself.
  const std::string before = read_bytes(jet_corpus() / "sample_jet4.mdb");
  const MigrationResult result = migrate_legacy_file(jet_corpus() / "sample_jet4.mdb", target, template_file());
  ASSERT_TRUE(result.succeeded) << utf8::from_utf16(result.error);
  EXPECT_EQ(read_bytes(jet_corpus() / "sample_jet4.mdb"), before);
  EXPECT_EQ(data_rows(target, u"ログ", kLogColumns), sample_jet4_rows());
  // The file has no "format" and "名称": the template's rows stay, so the file opens and imports.
  ASSERT_EQ(result.tables.size(), 3u);
  EXPECT_TRUE(result.tables[1].from_template);
  EXPECT_TRUE(result.tables[2].from_template);
  db::Database templ = db::Database::open(template_file(), db::OpenOptions{.read_only = true});
  EXPECT_EQ(result.tables[2].rows, templ.open_record_set(u"名称").record_count());
  EXPECT_EQ(data_rows(target, u"名称", {u"id", u"名称"}), data_rows(template_file(), u"名称", {u"id", u"名称"}));
  EXPECT_EQ(db::test_data_file(target, u"x").verdict, db::DataFileVerdict::Accepted);
}

TEST(MigrationCorpus, NotADataFileIsRefused) {
  if (!fs::exists(jet_corpus() / "nwind_sjis.mdb")) GTEST_SKIP() << "legacy corpus not found";
  TempDir dir;
  const MigrationResult result = migrate_legacy_file(jet_corpus() / "nwind_sjis.mdb", dir / "n.mdb", template_file());
  EXPECT_FALSE(result.succeeded);
  EXPECT_NE(result.error.find(u"ログ"), std::u16string::npos);
  // The source lies in the corpus folder, so an empty folder here means that neither target nor
  // scratch file was left.
  EXPECT_TRUE(files_in(dir.path()).empty());
}

}  // namespace
}  // namespace kel::legacy
