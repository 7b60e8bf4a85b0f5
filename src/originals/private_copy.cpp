#include "originals/private_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "jcode/utf8.h"
#include "originals/attachment_save.h"

namespace kel::originals {
namespace {

std::u16string errno_text(int error) { return utf8::to_utf16(std::strerror(error)); }

// Writes `data` into a new file of mode 0600 (exclusive, never through a link). 0 or the errno.
int write_private_file(const std::filesystem::path& path, std::string_view data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  std::size_t done = 0;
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
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    return error;
  }
  return 0;
}

}  // namespace

PrivateCopies::PrivateCopies(std::filesystem::path parent) : parent_(std::move(parent)) {}

PrivateCopies::~PrivateCopies() {
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

bool PrivateCopies::make_folder(std::u16string& error) {
  if (!folder_.empty()) return true;
  std::filesystem::path parent = parent_;
  if (parent.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    parent = tmp != nullptr && *tmp != '\0' ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
  }
  std::string pattern = (parent / "kelkel-attachments-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp makes the folder with mode 0700.
  if (::mkdtemp(name.data()) == nullptr) {
    error = std::u16string(kNoPrivateFolderMessage) + u"\r" + errno_text(errno);
    return false;
  }
  folder_ = name.data();
  return true;
}

PrivateCopy PrivateCopies::copy(const mime::Attachment& attachment, std::size_t index) {
  PrivateCopy result;
  if (!make_folder(result.error)) return result;
  const std::filesystem::path sub = folder_ / std::to_string(++copies_);
  if (::mkdir(sub.c_str(), 0700) != 0) {
    result.error = std::u16string(kNoPrivateFolderMessage) + u"\r" + errno_text(errno);
    return result;
  }
  const std::filesystem::path path = sub / safe_FileName(attachment.name, index, attachment.mime_type);
  if (const int error = write_private_file(path, attachment.data); error != 0) {
    result.error = utf8::to_utf16(path.filename().string()) + u" を保存できませんでした。\r" + errno_text(error);
    return result;
  }
  result.path = path;
  return result;
}

}  // namespace kel::originals
