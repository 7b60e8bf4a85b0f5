// Data-file benchmarks on a generated archive of a million mails (KEL_BENCH_MAILS to change the
// number, KEL_BENCH_DB for the file; default /tmp/kelkel_bench_1m.mdb, made on first use).
//
//   open and default view      open + base dynaset + view + count refresh + first record shown
//   sort by each key button    [key] Asc / Desc, with and without the filter "[Flg] = true"
//   moves                      last, absolute position, bookmark on the million-row view
//   read one record            all nine fields of a row not read before
//   compaction                 VACUUM INTO a new file, MB/s
//   commit                     one added row per transaction with synchronous FULL / NORMAL / OFF

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "app/program_home.h"
#include "db/compaction.h"
#include "db/database.h"
#include "db_bench_data.h"
#include "jcode/utf8.h"

namespace {

namespace fs = std::filesystem;
using namespace kel::db;

std::int64_t mail_count() {
  const char* n = std::getenv("KEL_BENCH_MAILS");
  return n && *n ? std::atoll(n) : 1000000;
}

fs::path archive_path() {
  const char* p = std::getenv("KEL_BENCH_DB");
  return p && *p ? fs::path(p) : fs::path("/tmp/kelkel_bench_1m.mdb");
}

fs::path template_path() {
  if (const char* home = std::getenv("KELKEL_HOME"); home && *home) return fs::path(home) / "Kel.org";
  fs::path exe = fs::read_symlink("/proc/self/exe").parent_path();
  return fs::exists(exe.parent_path() / "Kel.org") ? exe.parent_path() / "Kel.org" : exe / "Kel.org";
}

// Resident memory of this process in MB.
double resident_mb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// Makes the archive when it is missing or holds another number of mails. The generator runs in a
// child process, so its memory never counts in this one's resident size.
void ensure_archive() {
  const fs::path path = archive_path();
  if (fs::exists(path)) {
    Database db = Database::open(path, OpenOptions{.read_only = true});
    RecordSet set = db.open_record_set(u"ログ");
    if (set.record_count() == mail_count()) return;
  }
  pid_t child = fork();
  if (child == 0) {
    kel::bench::generate_mail_archive(template_path(), path, mail_count());
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(2);
}

// What the browser does when it opens a data file: the base dynaset, the view opened from it, the
// count refresh (a second set from the base, moved to its last row) and the first record shown.
void BM_OpenDefaultView(benchmark::State& state) {
  double rss = 0;
  for (auto _ : state) {
    Database db = Database::open(archive_path());
    RecordSet base = db.open_record_set(u"ログ");
    RecordSet view = base.open_record_set();
    {
      RecordSet counter = base.open_record_set();
      counter.move_last();
      benchmark::DoNotOptimize(counter.record_count());
    }
    for (int i = 0; i < view.field_count(); ++i) benchmark::DoNotOptimize(view.value(i));
    rss = resident_mb();
    state.PauseTiming();
    view.close();
    base.close();
    db.close();
    state.ResumeTiming();
  }
  state.counters["resident_MB"] = rss;
}
BENCHMARK(BM_OpenDefaultView)->Unit(benchmark::kMillisecond)->Iterations(5);

// The parts of opening: the database alone (schema read, journal mode), then the keyset of the
// default view.
void BM_OpenDatabaseOnly(benchmark::State& state) {
  for (auto _ : state) {
    Database db = Database::open(archive_path());
    benchmark::DoNotOptimize(db.table_schema(u"ログ"));
    state.PauseTiming();
    db.close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenDatabaseOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DefaultKeyset(benchmark::State& state) {
  Database db = Database::open(archive_path());
  for (auto _ : state) {
    db.execute("UPDATE \"kel_mail\" SET \"formatno\" = 1 WHERE \"ID\" = 1");  // no shared keyset
    RecordSet base = db.open_record_set(u"ログ");
    benchmark::DoNotOptimize(base.record_count());
  }
}
BENCHMARK(BM_DefaultKeyset)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same after a deletion (row ids no longer one unbroken range): every id is read from the
// smallest index and the runs merged. The deletion is rolled back afterwards.
void BM_DefaultKeysetWithGaps(benchmark::State& state) {
  Database db = Database::open(archive_path());
  db.begin_transaction();
  db.execute("DELETE FROM \"kel_mail\" WHERE \"ID\" = 2");
  for (auto _ : state) {
    db.execute("UPDATE \"kel_mail\" SET \"formatno\" = 1 WHERE \"ID\" = 1");  // no shared keyset
    RecordSet base = db.open_record_set(u"ログ");
    benchmark::DoNotOptimize(base.record_count());
  }
  db.rollback();
}
BENCHMARK(BM_DefaultKeysetWithGaps)->Unit(benchmark::kMillisecond)->Iterations(5);

struct Fixture {
  Database db;
  RecordSet base;
  RecordSet view;
  Fixture() {
    db = Database::open(archive_path());
    base = db.open_record_set(u"ログ");
    view = base.open_record_set();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

const char16_t* const kKeys[] = {u"ID", u"差出人", u"日時", u"件名", u"宛先", u"ＣＣ"};

// A key button click: the sort text on the base set, then a new view opened from it.
void BM_Sort(benchmark::State& state) {
  Fixture& f = fixture();
  const int key = static_cast<int>(state.range(0));
  const bool descending = state.range(1) != 0;
  const bool filtered = state.range(2) != 0;
  f.base.set_filter(filtered ? u"[Flg] = true" : u"");
  f.base.set_sort(std::u16string(u"[") + kKeys[key] + (descending ? u"] Desc" : u"] Asc"));
  std::int64_t count = 0;
  for (auto _ : state) {
    // A write in between keeps the shared keyset cache from answering (as after an edit).
    state.PauseTiming();
    f.db.execute("UPDATE \"kel_mail\" SET \"formatno\" = 1 WHERE \"ID\" = 1");
    state.ResumeTiming();
    f.view = f.base.open_record_set();
    count = f.view.record_count();
  }
  state.SetLabel(kel::utf8::from_utf16(f.base.sort()) + (filtered ? " [Flg] = true" : ""));
  state.counters["rows"] = static_cast<double>(count);
  f.base.set_filter(u"");
  f.base.set_sort(u"");
}
BENCHMARK(BM_Sort)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MoveLast(benchmark::State& state) {
  Fixture& f = fixture();
  f.view = f.base.open_record_set();
  for (auto _ : state) {
    f.view.move_first();
    f.view.move_last();
    benchmark::DoNotOptimize(f.view.value(0));
  }
}
BENCHMARK(BM_MoveLast)->Unit(benchmark::kMicrosecond);

void BM_AbsolutePosition(benchmark::State& state) {
  Fixture& f = fixture();
  std::mt19937_64 random(1);
  const std::int64_t n = f.view.record_count();
  for (auto _ : state) {
    f.view.move_first();
    f.view.move(static_cast<std::int64_t>(random() % n));  // the position box: first, then n - 1
    benchmark::DoNotOptimize(f.view.absolute_position());
    benchmark::DoNotOptimize(f.view.value(0));
  }
}
BENCHMARK(BM_AbsolutePosition)->Unit(benchmark::kMicrosecond);

void BM_Bookmark(benchmark::State& state) {
  Fixture& f = fixture();
  std::mt19937_64 random(2);
  const std::int64_t n = f.view.record_count();
  std::vector<Bookmark> marks;
  for (int i = 0; i < 1000; ++i) {
    f.view.set_absolute_position(static_cast<std::int64_t>(random() % n));
    marks.push_back(f.view.bookmark());
  }
  std::size_t i = 0;
  for (auto _ : state) {
    f.view.go_to(marks[i++ % marks.size()]);
    benchmark::DoNotOptimize(f.view.value(0));
  }
}
BENCHMARK(BM_Bookmark)->Unit(benchmark::kMicrosecond);

// A bookmark whose position hint is stale (the view was rebuilt): found by its row id.
void BM_BookmarkAfterRebuild(benchmark::State& state) {
  Fixture& f = fixture();
  f.view.set_absolute_position(f.view.record_count() / 2);
  Bookmark mark = f.view.bookmark();
  mark.position_hint = -1;
  for (auto _ : state) {
    f.view.go_to(mark);
    benchmark::DoNotOptimize(f.view.value(0));
  }
}
BENCHMARK(BM_BookmarkAfterRebuild)->Unit(benchmark::kMicrosecond);

void BM_ReadWholeRecord(benchmark::State& state) {
  Fixture& f = fixture();
  std::mt19937_64 random(3);
  const std::int64_t n = f.view.record_count();
  std::size_t bytes = 0;
  for (auto _ : state) {
    f.view.set_absolute_position(static_cast<std::int64_t>(random() % n));
    for (int i = 0; i < 9; ++i) {
      Value v = f.view.value(i);
      if (v.kind() == Value::Kind::Text) bytes += v.text().size();
    }
  }
  state.counters["chars_per_record"] = static_cast<double>(bytes) / state.iterations();
}
BENCHMARK(BM_ReadWholeRecord)->Unit(benchmark::kMicrosecond);

void BM_Compaction(benchmark::State& state) {
  const fs::path target = archive_path().string() + ".compacted";
  const double mb = fs::file_size(archive_path()) / 1e6;
  for (auto _ : state) {
    fs::remove(target);
    compact_database(archive_path(), target);
  }
  fs::remove(target);
  state.counters["MB_per_s"] = benchmark::Counter(mb * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["MB"] = mb;
}
BENCHMARK(BM_Compaction)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// One added row per transaction (as a record edit in the browser) under each synchronous mode.
void BM_CommitOneRow(benchmark::State& state) {
  const fs::path path = fs::temp_directory_path() / "kelkel_bench_commit.mdb";
  fs::remove(path);
  fs::copy_file(template_path(), path);
  Database db = Database::open(path);
  const char* modes[] = {"PRAGMA synchronous=FULL", "PRAGMA synchronous=NORMAL", "PRAGMA synchronous=OFF"};
  db.execute(modes[state.range(0)]);
  RecordSet set = db.open_record_set(u"ログ", RecordSetType::Table);
  for (auto _ : state) {
    set.add_new();
    set.set_value(u"件名", Value(u"commit cost"));
    set.set_value(u"日時", Value(u"2024/1/2 3:04:05"));
    set.update();
  }
  state.SetLabel(modes[state.range(0)] + 7);
  set.close();
  db.close();
  fs::remove(path);
}
BENCHMARK(BM_CommitOneRow)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ensure_archive();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
