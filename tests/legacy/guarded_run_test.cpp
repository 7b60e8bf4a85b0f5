// Work on a legacy file tried in a child process first: its result, a crash and a run that does
// not end.

#include "legacy/guarded_run.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

namespace kel::legacy {
namespace {

using namespace std::chrono_literals;

TEST(GuardedRun, ResultCrashAndTimeLimit) {
  EXPECT_EQ(run_guarded([] { return 7; }, 5s), 7);
  EXPECT_EQ(run_guarded([] { return 0; }, 5s), 0);
  EXPECT_EQ(run_guarded([]() -> int { throw std::runtime_error("x"); }, 5s), std::nullopt);
  EXPECT_EQ(run_guarded(
                [] {
                  ::raise(SIGSEGV);
                  return 0;
                },
                5s),
            std::nullopt);
  int waits = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run_guarded(
                [] {
                  for (;;) std::this_thread::sleep_for(10ms);
                  return 0;
                },
                300ms, [&] { return ++waits > 0; }),
            std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_GE(waits, 2);
  // Ended by the waiting side (STOP).
  EXPECT_EQ(run_guarded(
                [] {
                  for (;;) std::this_thread::sleep_for(10ms);
                  return 0;
                },
                60s, [] { return false; }),
            std::nullopt);
}

}  // namespace
}  // namespace kel::legacy
