// Fuzz target for the mbox reader. The input is the file (kept in memory, read through its path);
// the first byte picks the message size limit. Checks: no crash, no hang, only a regular file's
// bytes are read, no message over the limit is given, and the messages given are never more bytes
// than the file.

#define _GNU_SOURCE 1
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "import/mail_source.h"

namespace {

int memory_file() {
  static const int fd = ::memfd_create("mbox", 0);
  if (fd < 0) std::abort();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::int64_t limit = 64 + std::int64_t{data[0]} * 64;
  const int fd = memory_file();
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data + 1, size - 1, 0) != static_cast<ssize_t>(size - 1)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    kel::MboxReader reader(path, 4096, limit);
    std::string bytes;
    bool readable = true;
    std::size_t given = 0;
    while (reader.next(bytes, readable)) {
      if (static_cast<std::int64_t>(bytes.size()) > limit) std::abort();
      if (!readable && (!bytes.empty() || reader.problem().empty())) std::abort();
      given += bytes.size();
      if (given > size - 1) std::abort();
      (void)reader.current_name();
    }
    if (reader.done() > reader.total()) std::abort();
    (void)reader.notes();
  } catch (const kel::MailSourceError&) {
  }
  return 0;
}
