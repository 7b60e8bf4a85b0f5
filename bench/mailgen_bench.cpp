// Generator of realistic mail files for the import benchmarks and the crash test, deterministic by
// seed (its own random numbers, no library distributions, so every build writes the same files):
//
//   mailgen_bench --out DIR --count N [--seed S] [--duplicates PERCENT]
//
// writes DIR/000000.eml ... : RFC 822 mails as Japanese mail programs send them: Received lines,
// Message-ID with a time stamp, an RFC 822 date, sender and subject as ISO-2022-JP encoded words
// (long subjects folded into two words), To and sometimes Cc, an ISO-2022-JP body of about 1.5 KB
// (median) with some of 10-50 KB, LF line ends mostly (some CR LF). About PERCENT % (default 2)
// of the files repeat an earlier mail under another name. Prints the number of files and bytes.
//
// Without --out it runs a Google Benchmark of the generation itself.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "mailgen.h"

namespace {

using namespace kel::mailgen;

void BM_MakeMail(benchmark::State& state) {
  Random r(1);
  std::uint64_t i = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string m = make_mail(r, i++);
    bytes += m.size();
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MakeMail);

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  std::uint64_t count = 0, seed = 1;
  std::uint32_t dup_percent = 2;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--out") {
      out = value();
    } else if (a == "--count") {
      count = std::stoull(value());
    } else if (a == "--seed") {
      seed = std::stoull(value());
    } else if (a == "--duplicates") {
      dup_percent = static_cast<std::uint32_t>(std::stoul(value()));
    }
  }
  if (out.empty()) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
  }
  std::filesystem::create_directories(out);
  const Generated g = generate(out, count, seed, dup_percent);
  std::printf("%llu files, %llu bytes\n", static_cast<unsigned long long>(g.files),
              static_cast<unsigned long long>(g.bytes));
  return 0;
}
