// Converting a legacy desktop-database file into a new data file. The file comes from
// KEL_LEGACY_BENCH_FILE (made with: python3 tools/make_jet_files.py big FILE ROWS; see
// bench/legacy_migration.sh, which runs this for 10,000 and 100,000 rows). Reports rows per second
// and the peak memory of the process, which must not grow with the file.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>

#include "legacy/migration.h"

namespace {

namespace fs = std::filesystem;

void BM_MigrateLegacyFile(benchmark::State& state) {
  const char* source = std::getenv("KEL_LEGACY_BENCH_FILE");
  if (source == nullptr || !fs::is_regular_file(source)) {
    state.SkipWithError("set KEL_LEGACY_BENCH_FILE to a legacy file (tools/make_jet_files.py big FILE ROWS)");
    return;
  }
  const fs::path target = fs::temp_directory_path() / "kel_legacy_bench_new.mdb";
  std::int64_t rows = 0;
  for (auto _ : state) {
    fs::remove(target);
    const kel::legacy::MigrationResult result = kel::legacy::migrate_legacy_file(source, target, KEL_TEMPLATE_FILE);
    if (!result.succeeded) {
      state.SkipWithError("the conversion failed");
      break;
    }
    rows = result.tables.front().rows;
  }
  fs::remove(target);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_MigrateLegacyFile)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
