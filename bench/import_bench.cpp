// Benchmarks of the import's steps on generated mails (bench/mailgen.h), in memory: the text work
// of one mail (line ends, Shift JIS decoding, JIS conversion, encoded words, the cut with the
// template's eml rules), the date reader, and the duplicate check and store into a data file.
// The whole import of files against cat and rm is bench/compare_import.sh.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/database.h"
#include "import/import_format.h"
#include "import/log_cut.h"
#include "import/log_split.h"
#include "import/mail_date.h"
#include "import/transfer_folder.h"
#include "jcode/jis_conversion.h"
#include "jcode/mime_decoding.h"
#include "mailgen.h"

namespace {

namespace fs = std::filesystem;

// The template's "eml" rules (data/template/20_import_formats.sql), written out.
kel::RuleTable eml_rules() {
  kel::RuleTable r{};
  r[0] = {u"差出人", u"From: ", u"NeXtItEm"};
  r[1] = {u"宛先", u"\nTo:", u"NeXtItEm"};
  r[2] = {u"ＣＣ", u"\nCc:", u"NeXtItEm"};
  r[3] = {u"件名", u"\nSubject:", u"NeXtItEm"};
  r[4] = {u"日時", u"Date: ", u"NeXtItEm"};
  r[5] = {u"内容", u"\r\n\r\n", u"EOF"};
  r[6] = {u"ＣＣ", u"\nCC:", u"NeXtItEm"};
  return r;
}

std::vector<std::string> make_mails(std::size_t n) {
  kel::mailgen::Random random(42);
  std::vector<std::string> mails;
  for (std::size_t i = 0; i < n; ++i) mails.push_back(kel::mailgen::make_mail(random, i));
  return mails;
}

void BM_TextWorkOfOneMail(benchmark::State& state) {
  const auto mails = make_mails(1000);
  const kel::RuleTable rules = eml_rules();
  std::size_t i = 0, bytes = 0;
  for (auto _ : state) {
    const std::string& m = mails[i++ % mails.size()];
    const std::u16string text = kel::decode_EncodedWords(kel::conv_JisToSjis(kel::mail_Text(m)));
    kel::MailCut cut = kel::cut_LogText(rules, text);
    benchmark::DoNotOptimize(cut);
    bytes += m.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextWorkOfOneMail);

void BM_DateText(benchmark::State& state) {
  const std::u16string dates[] = {u"Fri, 05 Mar 1999 09:05:07 +0900 (JST)", u"Tue, 8 Oct 91 10:25:36 EDT",
                                  u"1999年3月5日 金曜日 12:34", u"<19990305093512.AA01234@example.co.jp>"};
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(kel::make_DateText(dates[i++ % 4]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DateText);

// A new data file of the current layout ("ログ" a view over "kel_mail").
fs::path make_bench_file(const fs::path& folder) {
  const fs::path file = folder / "bench.mdb";
  const fs::path templates = fs::path(__FILE__).parent_path().parent_path() / "data" / "template";
  sqlite3* raw = nullptr;
  sqlite3_open(file.c_str(), &raw);
  for (const char* part : {"10_schema.sql", "10_schema_log_view.sql"}) {
    std::ifstream in(templates / part);
    std::stringstream sql;
    sql << in.rdbuf();
    sqlite3_exec(raw, sql.str().c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_close(raw);
  return file;
}

// Duplicate check and store, committed every 500 mails, into a data file with the template schema.
void BM_CheckAndStore(benchmark::State& state) {
  char pattern[] = "/tmp/kelkel-bench-XXXXXX";
  const fs::path folder = ::mkdtemp(pattern);
  const fs::path file = make_bench_file(folder);
  const auto mails = make_mails(4000);
  const kel::RuleTable rules = eml_rules();
  std::vector<kel::MailCut> cuts;
  for (const std::string& m : mails)
    cuts.push_back(kel::cut_LogText(rules, kel::decode_EncodedWords(kel::conv_JisToSjis(kel::mail_Text(m)))));
  struct NoUi : kel::UserInterface {
    void message(const std::u16string&, kel::MessageIcon) override {}
    kel::Answer question(const std::u16string&, kel::Answer, kel::MessageIcon) override { return kel::Answer::Yes; }
    std::optional<std::u16string> input(const std::u16string&, const std::u16string&, const std::u16string&) override {
      return std::nullopt;
    }
  } ui;
  {
    kel::db::Database db = kel::db::Database::open(file);
    kel::db::RecordSet log = db.open_record_set(u"ログ", kel::db::RecordSetType::Table);
    log.set_index(u"日時");
    std::size_t i = 0;
    db.begin_transaction();
    for (auto _ : state) {
      benchmark::DoNotOptimize(kel::store_LogCut(log, rules, cuts[i % cuts.size()], 0, 1, ui));
      if (++i % 500 == 0) {
        db.commit();
        db.begin_transaction();
      }
    }
    db.commit();
    log.close();
    db.close();
  }
  fs::remove_all(folder);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckAndStore)->Iterations(8000);

// Whole runs of the duplicate check and store into a new data file, committed every 500 mails: mails/s of a run of
// range(0) mails whose dates are all different (range(1) = 0), all one date (1) or all missing (2); 3 is a second run
// of the same mails of one date into the file that the first run filled (every mail a duplicate).
std::vector<kel::MailCut> run_cuts(std::size_t n, int dates) {
  const kel::RuleTable rules = eml_rules();
  std::vector<kel::MailCut> cuts;
  for (const std::string& m : make_mails(n)) {
    kel::MailCut cut = kel::cut_LogText(rules, kel::decode_EncodedWords(kel::conv_JisToSjis(kel::mail_Text(m))));
    if (dates != 0) {
      const std::u16string date = dates == 2 ? u"" : u"2020/02/02 2:02:02";
      cut.criteria[kel::MailCriteria::kDate] = date;
      cut.values[4] = date;  // the "日時" row of eml_rules
    }
    cuts.push_back(std::move(cut));
  }
  return cuts;
}

struct QuietUi : kel::UserInterface {
  void message(const std::u16string&, kel::MessageIcon) override {}
  kel::Answer question(const std::u16string&, kel::Answer, kel::MessageIcon) override { return kel::Answer::Yes; }
  std::optional<std::u16string> input(const std::u16string&, const std::u16string&, const std::u16string&) override {
    return std::nullopt;
  }
};

// One run of `cuts` into `file`; gives the number of mails stored. `remembered`: the mails the
// duplicate check held in memory at the end.
std::size_t import_run(const fs::path& file, const std::vector<kel::MailCut>& cuts, std::size_t* remembered = nullptr) {
  const kel::RuleTable rules = eml_rules();
  QuietUi ui;
  kel::db::Database db = kel::db::Database::open(file);
  kel::db::RecordSet log = db.open_record_set(u"ログ", kel::db::RecordSetType::Table);
  log.set_index(u"日時");
  kel::DuplicateIndex duplicates;  // one per run, as the import drivers keep it
  std::size_t stored = 0, i = 0;
  db.begin_transaction();
  for (const kel::MailCut& cut : cuts) {
    if (kel::store_LogCut(log, rules, cut, 0, 1, ui, nullptr, nullptr, &duplicates) == 1) ++stored;
    if (++i % 500 == 0) {
      db.commit();
      db.begin_transaction();
    }
  }
  db.commit();
  log.close();
  db.close();
  if (remembered != nullptr) *remembered = duplicates.entries();
  return stored;
}

void BM_ImportRun(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  const std::vector<kel::MailCut> cuts = run_cuts(n, kind == 3 ? 1 : kind);
  std::size_t stored = 0, remembered = 0;
  for (auto _ : state) {
    state.PauseTiming();
    char pattern[] = "/tmp/kelkel-bench-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    const fs::path file = make_bench_file(folder);
    if (kind == 3) import_run(file, cuts);
    state.ResumeTiming();
    stored = import_run(file, cuts, &remembered);
    state.PauseTiming();
    fs::remove_all(folder);
    state.ResumeTiming();
  }
  state.counters["stored"] = static_cast<double>(stored);
  state.counters["remembered"] = static_cast<double>(remembered);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_ImportRun)
    ->ArgNames({"mails", "dates"})
    ->Args({20000, 0})
    ->Args({4000, 1})
    ->Args({3000, 2})
    ->Args({4000, 3})
    ->Args({20000, 1})
    ->Args({20000, 2})
    ->Args({20000, 3})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
