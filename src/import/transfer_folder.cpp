/*
 * Lists a folder's files by extension, loads one whole into memory and turns its bytes into text
 * with uniform line ends. Names are gathered in one shared buffer, and sorting moves only the
 * offsets into it. A folder that cannot be opened looks like an empty one, while a file that
 * cannot be read is told apart by its ReadStatus.
 */
#include "import/transfer_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <system_error>

#include "jcode/cp932.h"

namespace kel {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool is_regular(const std::filesystem::directory_entry& entry) {
  // The error code keeps a failed query from throwing; such an entry, for example a file that has
  // just vanished, counts as not regular.
  std::error_code ec;
  return entry.is_regular_file(ec);
}

}  // namespace

std::string_view FileNameList::operator[](std::size_t i) const {
  // The view ends at the name's '\0' and points into buffer_, so a later add may leave it
  // dangling. i must be below size().
  const char* start = buffer_.data() + offsets_[i];
  return std::string_view(start);
}

void FileNameList::add(std::string_view name) {
  // Adding "a.eml" and "b.eml" gives offsets 0 and 6, the '\0' included. Offsets have 32 bits, so
  // the buffer must stay below 4 GiB.
  offsets_.push_back(static_cast<std::uint32_t>(buffer_.size()));
  buffer_.append(name);
  buffer_.push_back('\0');
}

void FileNameList::sort_by_name() {
  auto less = [this](std::uint32_t a, std::uint32_t b) {
    const std::string_view x(buffer_.data() + a), y(buffer_.data() + b);
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
      const char cx = ascii_lower(x[i]), cy = ascii_lower(y[i]);
      // Compared as unsigned, since a signed char would put bytes from 0x80 up before the ASCII
      // ones.
      if (cx != cy) return static_cast<unsigned char>(cx) < static_cast<unsigned char>(cy);
    }
    if (x.size() != y.size()) return x.size() < y.size();
    // Reached only by names that differ at most in letter case; the byte order gives them a fixed
    // sequence.
    return x < y;
  };
  std::sort(offsets_.begin(), offsets_.end(), less);
}

bool matches_Extension(std::string_view name, std::string_view extension) {
  if (extension.empty()) return name.find('.') == std::string_view::npos;
  // Keeps the subtraction for dot from wrapping below zero. For "x.EML" and "eml" dot is 5 - 3 - 1
  // = 1.
  if (name.size() < extension.size() + 1) return false;
  const std::size_t dot = name.size() - extension.size() - 1;
  if (name[dot] != '.') return false;
  for (std::size_t i = 0; i < extension.size(); ++i) {
    if (ascii_lower(name[dot + 1 + i]) != ascii_lower(extension[i])) return false;
  }
  return true;
}

std::int64_t count_Files(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return 0;
  std::int64_t n = 0;
  for (const auto& entry : it) {
    if (is_regular(entry)) ++n;
  }
  return n;
}

FileNameList list_Files(const std::filesystem::path& folder, std::string_view extension) {
  FileNameList list;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return list;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    if (matches_Extension(name, extension) && is_regular(entry)) list.add(name);
  }
  list.sort_by_name();
  return list;
}

std::string normalize_LineEnds(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 32 + 2);
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Copy the run up to the next CR or LF in one piece.
    std::size_t j = i;
    while (j < n && bytes[j] != '\r' && bytes[j] != '\n') ++j;
    out.append(bytes.data() + i, j - i);
    if (j == n) break;
    out += "\r\n";
    // A CR takes the LF right after it along, so CR CR LF becomes two line ends and not three.
    if (bytes[j] == '\r' && j + 1 < n && bytes[j + 1] == '\n') {
      i = j + 2;
    } else {
      i = j + 1;
    }
  }
  return out;
}

ReadStatus read_FileBytes(const std::filesystem::path& path, std::string& bytes) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ReadStatus::CannotOpen;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadStatus::CannotOpen;
  }
  // The spare byte leaves room for the read that returns 0 at the end, so a file of unchanged size
  // needs no doubling. It also gives an empty file a buffer that doubling can enlarge.
  std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
  bytes.resize(capacity);
  std::size_t used = 0;
  while (true) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      bytes.clear();
      return ReadStatus::CannotRead;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  ::close(fd);
  bytes.resize(used);
  return ReadStatus::Ok;
}

// Line ends can be changed before decoding because no second byte of a Shift JIS character has the
// value of CR or LF.
std::u16string mail_Text(std::string_view bytes) { return cp932::decode(normalize_LineEnds(bytes)); }

}  // namespace kel
