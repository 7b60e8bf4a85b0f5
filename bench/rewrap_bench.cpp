// The bulk re-wrap over a data file of generated mails: bodies re-wrapped and stored per second,
// the store (batched transactions through the record set) included.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "db/database.h"
#include "db/record_set.h"
#include "mailgen.h"
#include "rewrap/rewrap_all.h"
#include "text/rewrap.h"

namespace {

namespace fs = std::filesystem;

// A data file with `count` records whose bodies are Japanese lines of about 1 KB.
fs::path make_data_file(std::int64_t count) {
  const fs::path path = fs::temp_directory_path() / ("kel_rewrap_bench_" + std::to_string(count) + ".mdb");
  fs::remove(path);
  fs::copy_file(KEL_TEMPLATE_FILE, path);
  kel::db::Database database = kel::db::Database::open(path);
  kel::db::Transaction transaction(database);
  kel::db::RecordSet table = database.open_record_set(u"ログ", kel::db::RecordSetType::Table);
  kel::mailgen::Random random(7);
  for (std::int64_t i = 0; i < count; ++i) {
    std::u16string body;
    while (body.size() < 400) body += kel::mailgen::japanese_phrase(random, 6) + u"\r\n";
    table.add_new();
    table.set_value(u"件名", kel::db::Value(std::u16string(u"件名")));
    table.set_value(u"内容", kel::db::Value(body));
    table.update();
  }
  transaction.commit();
  return path;
}

void BM_RewrapAllBodies(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  std::int64_t done = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path path = make_data_file(count);
    state.ResumeTiming();
    kel::db::Database database = kel::db::Database::open(path);
    kel::db::RecordSet working = database.open_record_set(u"ログ");
    done += kel::rewrap_Bodies(database, working, 20, kel::kRewrapPlain, nullptr).done;
  }
  state.counters["bodies/s"] = benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RewrapAllBodies)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
