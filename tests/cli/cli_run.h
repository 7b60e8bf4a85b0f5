#pragma once
// Runs kelkel-cli as a child process with a temporary program home and collects its exit status,
// standard output and standard error.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace kel::cli::test {

using namespace kel::db;
using namespace kel::db::test;

struct CliResult {
  int status = -1;  // exit status; 128 + signal when killed
  std::string out, err;
  std::int64_t peak_rss_bytes = 0;  // the child's largest resident memory
};

// A home folder with a link to the built template, so that the template the program reads is
// the built one whether it is looked for in the home or beside the executable.
class CliHome {
 public:
  CliHome() {
    fs::create_directories(dir_ / "home");
    fs::create_symlink(template_file(), dir_ / "home" / "Kel.org");
  }
  const TempDir& dir() const { return dir_; }
  fs::path operator/(const std::string& name) const { return dir_ / name; }

  // Runs kelkel-cli with `args`; `stdout_path` (when given) receives standard output instead of
  // the collected text; `while_running` is called with the child's process id once it started.
  CliResult run(const std::vector<std::string>& args, const std::string& stdout_path = "",
                const std::function<void(pid_t)>& while_running = {}) const {
    const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("KELKEL_HOME", (dir_ / "home").c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
      ::setenv("XDG_DATA_HOME", (dir_ / "xdg-data").c_str(), 1);
      const int o = ::open(stdout_path.empty() ? out.c_str() : stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(o, 1);
      ::dup2(e, 2);
      std::vector<char*> argv{const_cast<char*>(KEL_CLI_PATH)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(KEL_CLI_PATH, argv.data());
      ::_exit(127);
    }
    if (while_running) while_running(pid);
    int wstatus = 0;
    struct rusage usage {};
    ::wait4(pid, &wstatus, 0, &usage);
    CliResult r;
    r.peak_rss_bytes = static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (stdout_path.empty()) r.out = read_bytes(out);
    r.err = read_bytes(err);
    return r;
  }

 private:
  TempDir dir_;
};

}  // namespace kel::cli::test
