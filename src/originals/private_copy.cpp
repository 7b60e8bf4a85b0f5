/*
 * Puts each attachment into a numbered sub-folder of one temporary folder, which the first copy
 * creates and the destructor deletes with its contents. A copy takes its file name from
 * safe_FileName and its bytes go out through write_NewFile. When a folder or file can't be made,
 * the result carries the reason as text and an empty path.
 */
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
#include "originals/new_file.h"

namespace kel::originals {
namespace {

std::u16string errno_text(int error) { return utf8::to_utf16(std::strerror(error)); }

}  // namespace

PrivateCopies::PrivateCopies(std::filesystem::path parent) : parent_(std::move(parent)) {}

PrivateCopies::~PrivateCopies() {
  if (folder_.empty()) return;
  std::error_code ignored;
  // The error_code overload reports a failed removal through its argument instead of throwing out
  // of the destructor.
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
  // mkdtemp overwrites the six X in place, so it needs a writable buffer ending in NUL.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp makes the folder with mode 0700.
  if (::mkdtemp(name.data()) == nullptr) {
    error = std::u16string(kNoPrivateFolderMessage) + u"\r" + errno_text(errno);
    return false;
  }
  // Set only once the folder exists, so after a failure the next copy tries again.
  folder_ = name.data();
  return true;
}

PrivateCopy PrivateCopies::copy(const mime::Attachment& attachment, std::size_t index) {
  PrivateCopy result;
  if (!make_folder(result.error)) return result;
  // The counter rises before mkdir, so a number whose copy failed is not used again.
  const std::filesystem::path sub = folder_ / std::to_string(++copies_);
  if (::mkdir(sub.c_str(), 0700) != 0) {
    result.error = std::u16string(kNoPrivateFolderMessage) + u"\r" + errno_text(errno);
    return result;
  }
  const std::filesystem::path path = sub / safe_FileName(attachment.name, index, attachment.mime_type);
  if (const int error = write_NewFile(path, attachment.data, 0600); error != 0) {
    result.error = utf8::to_utf16(path.filename().string()) + u" を保存できませんでした。\r" + errno_text(error);
    return result;
  }
  result.path = path;
  return result;
}

}  // namespace kel::originals
