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

// Duplicate check and store, committed every 500 mails, into a data file with the template schema.
void BM_CheckAndStore(benchmark::State& state) {
  char pattern[] = "/tmp/kelkel-bench-XXXXXX";
  const fs::path folder = ::mkdtemp(pattern);
  const fs::path file = folder / "bench.mdb";
  {
    std::ifstream in(fs::path(__FILE__).parent_path().parent_path() / "data" / "template" / "10_schema.sql");
    std::stringstream sql;
    sql << in.rdbuf();
    sqlite3* raw = nullptr;
    sqlite3_open(file.c_str(), &raw);
    sqlite3_exec(raw, sql.str().c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(raw);
  }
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

}  // namespace

BENCHMARK_MAIN();
