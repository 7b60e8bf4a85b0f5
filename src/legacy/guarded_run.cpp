/*
 * Forks, runs the work in the child and polls for its exit in the parent, so a crash or endless
 * loop stays in the child. Only the exit status comes back; changes the work makes in memory are
 * lost to the parent.
 */
#include "legacy/guarded_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace kel::legacy {

std::optional<int> run_guarded(const std::function<int()>& work, std::chrono::milliseconds limit,
                               const std::function<bool()>& waiting) {
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDERR_FILENO);
    // 255 is reserved for failure, so work that returns 255 also ends as nullopt.
    int result = 255;
    try {
      result = work();
    } catch (...) {
      result = 255;
    }
    ::_exit(result);
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto next_call = std::chrono::steady_clock::now();
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return std::nullopt;
    const auto now = std::chrono::steady_clock::now();
    bool give_up = now >= deadline;
    // Once the deadline has passed, waiting is not called again.
    if (!give_up && waiting && now >= next_call) {
      give_up = !waiting();
      next_call = now + std::chrono::milliseconds(50);
    }
    if (give_up) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A child ended by a signal has no exit status.
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace kel::legacy
