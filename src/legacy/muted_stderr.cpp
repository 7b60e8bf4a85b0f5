/*
 * Points descriptor 2 at /dev/null, for the whole process, during an object's lifetime, then
 * restores the saved duplicate.
 */
#include "legacy/muted_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace kel::legacy {
namespace {

int null_device() {
  static const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  return fd;
}

}  // namespace

MutedStderr::MutedStderr() {
  if (null_device() < 0) return;
  // Text already buffered must reach the real standard error before the descriptor changes.
  std::fflush(stderr);
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ >= 0 && ::dup2(null_device(), STDERR_FILENO) < 0) {
    ::close(saved_);
    saved_ = -1;
  }
}

MutedStderr::~MutedStderr() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}

}  // namespace kel::legacy
