/*
 * Creates a new file and writes all the data, or removes it again and returns the errno.
 */
#include "originals/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kel::originals {

int write_NewFile(const std::filesystem::path& path, std::string_view data, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  std::size_t done = 0;
  // write may take only part of the data, so the loop continues from done; a signal before any
  // byte just repeats the call.
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      ::unlink(path.c_str());
      return error;
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    return error;
  }
  return 0;
}

}  // namespace kel::originals
