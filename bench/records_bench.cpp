// The long record commands on a generated archive (default 100,000 mails, KEL_BENCH_MAILS):
// "全削除" of every record, "日付変更" of every record (one answer for all), and moving 10,000
// mails (KEL_BENCH_MOVE) into an empty data file. Each iteration works on a fresh copy of the
// archive; the copy is not timed. The progress protocol runs as in the program (a view that shows
// nothing).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "core/user_interface.h"
#include "db/database.h"
#include "db_bench_data.h"
#include "core/progress.h"
#include "import/record_transfer.h"
#include "records/date_change.h"
#include "records/record_editing.h"

namespace {

namespace fs = std::filesystem;
using kel::db::Database;
using kel::db::RecordSet;

// An unset or empty variable gives the fallback. Text that does not start with a number is read as
// 0 by atoll, not as the fallback.
std::int64_t env_number(const char* name, std::int64_t fallback) {
  const char* n = std::getenv(name);
  return n && *n ? std::atoll(n) : fallback;
}

// KELKEL_HOME wins when set and not empty. Otherwise the path follows from the running program
// through /proc, so it does not depend on the working directory: /b/bench/prog looks for
// /b/Kel.org first, then falls back to /b/bench/Kel.org, which is returned without a check that it
// exists.
fs::path template_path() {
  if (const char* home = std::getenv("KELKEL_HOME"); home && *home) return fs::path(home) / "Kel.org";
  fs::path exe = fs::read_symlink("/proc/self/exe").parent_path();
  return fs::exists(exe.parent_path() / "Kel.org") ? exe.parent_path() / "Kel.org" : exe / "Kel.org";
}

// Generated on the first call and shared by the benchmarks of this process, so it must stay
// unchanged: they work on what fresh_copy returns.
const fs::path& archive() {
  static const fs::path path = [] {
    fs::path p = fs::temp_directory_path() / "kelkel_records_bench.mdb";
    kel::bench::generate_mail_archive(template_path(), p, env_number("KEL_BENCH_MAILS", 100000));
    return p;
  }();
  return path;
}

fs::path fresh_copy(const char* name) {
  const fs::path copy = fs::temp_directory_path() / name;
  // copy_file without an overwrite option fails on an existing target, so the copy left by an
  // earlier run or benchmark goes first.
  fs::remove(copy);
  fs::copy_file(archive(), copy);
  return copy;
}

// Stands in for the person at the screen: questions get Yes whatever default they offer, so no
// command waits for input.
class YesUi : public kel::UserInterface {
 public:
  void message(const std::u16string&, kel::MessageIcon) override {}
  kel::Answer question(const std::u16string&, kel::Answer, kel::MessageIcon) override { return kel::Answer::Yes; }
  std::optional<std::u16string> input(const std::u16string&, const std::u16string&, const std::u16string&) override {
    return std::nullopt;
  }
};

void BM_DeleteAll(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path file = fresh_copy("kelkel_records_bench_work.mdb");
    Database db = Database::open(file);
    RecordSet base = db.open_record_set(u"ログ");
    state.ResumeTiming();
    YesUi ui;
    kel::NullProgressView view;
    kel::ProgressBar progress(view);
    auto plan = kel::records::plan_DeleteAll(ui, base);
    const auto deleted = kel::records::run_DeleteAll(db, *plan, &progress);
    benchmark::DoNotOptimize(deleted);
    state.counters["records"] = static_cast<double>(deleted);
    // Closing the data file stays outside the measurement, which covers planning and deleting.
    state.PauseTiming();
    db.close();
    // The timer has to run again before the loop ends, because the next PauseTiming and the
    // library's own final stop expect a running timer.
    state.ResumeTiming();
  }
}
// One iteration, since each needs its own full copy of the archive; the time reported is that of
// one whole command.
BENCHMARK(BM_DeleteAll)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DateChange(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path file = fresh_copy("kelkel_records_bench_work.mdb");
    Database db = Database::open(file);
    RecordSet base = db.open_record_set(u"ログ");
    state.ResumeTiming();
    kel::NullProgressView view;
    kel::ProgressBar progress(view);
    // The answer is classified once and then applied to the whole record set.
    const auto result = kel::records::run_DateChange(db, base, *kel::records::classify_DateAnswer(u"2004"), &progress);
    state.counters["changed"] = static_cast<double>(result.changed);
    state.counters["unchanged"] = static_cast<double>(result.unchanged);
    state.PauseTiming();
    db.close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DateChange)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Move(benchmark::State& state) {
  const std::int64_t n = env_number("KEL_BENCH_MOVE", 10000);
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path file = fresh_copy("kelkel_records_bench_work.mdb");
    const fs::path target = fs::temp_directory_path() / "kelkel_records_bench_target.mdb";
    fs::remove(target);
    fs::copy_file(template_path(), target);
    Database db = Database::open(file);
    RecordSet base = db.open_record_set(u"ログ");
    RecordSet view = base.open_record_set();
    std::vector<kel::db::Bookmark> rows;
    // Stops at n bookmarks or at the last record, so an archive of 5,000 mails moves 5,000 even
    // when 10,000 are asked for. The bookmarks come from view, which is therefore the record set
    // handed to move_Records with them.
    for (view.move_first(); view.has_current() && static_cast<std::int64_t>(rows.size()) < n; view.move_next())
      rows.push_back(view.bookmark());
    state.ResumeTiming();
    YesUi ui;
    kel::NullProgressView panel;
    kel::ProgressBar progress(panel);
    const auto counts = kel::move_Records(ui, db, view, rows, target.u16string(), &progress);
    // -1 shows that the move returned no counts, as distinct from 0 mails moved.
    state.counters["moved"] = counts ? counts->moved : -1;
    state.PauseTiming();
    db.close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Move)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
