/*
 * Turns the settings into the bytes of the text file and back, and does the file access for both
 * settings files. Loading goes from read_SettingsFile through decode_SettingsText, then the
 * display record, and only then compacts the recent list and corrects the position, because both
 * steps work on what was just read. Saving encodes first and writes through open_for_writing,
 * which both write functions share. Descriptors are checked after opening, so the test applies to
 * the very file that is read or written.
 */
#include "app/settings_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "jcode/cp932.h"
#include "jcode/utf8.h"

namespace kel {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// The 20 recent entries follow top and left, which makes 22; split_lines stops there, so later
// lines are ignored.
constexpr std::size_t kTextLines = 2 + kRecentUsed;

constexpr std::string_view kMarkedLine = "\xEF\xBB\xBF";

// True when the entry comes back from a Shift JIS line of the file as the same text, and does not
// look like a marked line.
bool fits_on_a_line(std::u16string_view entry) {
  // A line break would split the entry in two and shift every entry after it by one line.
  if (entry.find_first_of(u"\r\n") != std::u16string_view::npos) return false;
  const std::string bytes = cp932::encode(entry);
  // Bytes that begin like the mark would be decoded as UTF-8 on reading, so such an entry has to
  // take the marked form.
  if (bytes.starts_with(kMarkedLine)) return false;
  // The round trip finds any character that does not come back the same, whatever the encoder put
  // in its place.
  return cp932::decode(bytes) == entry;
}

// Closes a file descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes early so that the caller sees the result, as close can report a write error that came
  // late. fd_ is set to -1 first, so the destructor does not close the same number again.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool is_regular(int fd, struct stat* st) { return ::fstat(fd, st) == 0 && S_ISREG(st->st_mode); }

bool write_all(int fd, std::string_view bytes) {
  // write may take only part of the bytes, so the loop continues with the rest; a call interrupted
  // by a signal is repeated.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Opens `path` for writing without waiting on a FIFO; -1 unless it is (or becomes) a regular file.
int open_for_writing(std::u16string_view path) {
  const std::string name = to_fs_path(path).string();
  // There is no O_TRUNC here: the file keeps its content until its type is checked, and
  // overwrite_FileStart relies on the old bytes staying. With O_NONBLOCK, opening a FIFO that has
  // no reader fails at once.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return -1;
  struct stat st {};
  if (!is_regular(fd, &st)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The file's lines without their ends; a last line without an end counts, an empty tail does not.
std::vector<std::string_view> split_lines(std::string_view bytes) {
  // The lines are views into `bytes`, which must outlive them.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < bytes.size() && lines.size() < kTextLines) {
    std::size_t end = bytes.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    // `next` differs from `end` only when a line feed was found, so a CR at the end of an
    // unterminated last line stays part of the text. "5\r\n7" gives "5" and "7".
    if (next != end && !line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR LF
    lines.push_back(line);
    start = next;
  }
  return lines;
}

}  // namespace

std::string encode_SettingsText(const AppSettings& settings) {
  std::string out;
  out += utf8::from_utf16(format_StoredInt(settings.top));
  out += kLineEnd;
  out += utf8::from_utf16(format_StoredInt(settings.left));
  out += kLineEnd;
  for (int i = 0; i < kRecentUsed; ++i) {
    out += encode_RecentLine(settings.recentFiles.entries[i]);
    out += kLineEnd;
  }
  return out;
}

std::string encode_RecentLine(std::u16string_view entry) {
  if (fits_on_a_line(entry)) return cp932::encode(entry);
  std::string out(kMarkedLine);
  // Going byte by byte is sound because in UTF-8 the bytes of a backslash, CR or LF never occur
  // inside a longer character.
  for (const char c : utf8::from_utf16(entry)) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::u16string decode_RecentLine(std::string_view line) {
  if (!line.starts_with(kMarkedLine)) return cp932::decode(line);
  std::string text;
  for (std::size_t i = kMarkedLine.size(); i < line.size(); ++i) {
    char c = line[i];
    // Takes the escape and the character after it together, so a doubled backslash followed by "r"
    // reads as a backslash and an "r", not as a CR. A backslash before another character yields
    // that character, and one at the very end stays as it is.
    if (c == '\\' && i + 1 < line.size()) {
      const char next = line[++i];
      c = next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    }
    text += c;
  }
  return utf8::to_utf16(text);
}

void decode_SettingsText(std::string_view bytes, AppSettings& settings) {
  const std::vector<std::string_view> lines = split_lines(bytes);
  auto number_at = [&](std::size_t line) -> std::optional<std::int32_t> {
    if (line >= lines.size()) return std::nullopt;
    return parse_StoredInt(cp932::decode(lines[line]));
  };
  if (auto top = number_at(0)) settings.top = *top;
  if (auto left = number_at(1)) settings.left = *left;
  for (int i = 0; i < kRecentUsed; ++i) {
    const std::size_t line = 2 + static_cast<std::size_t>(i);
    settings.recentFiles.entries[i] = line < lines.size() ? decode_RecentLine(lines[line]) : std::u16string();
  }
}

bool is_ReadableSettingsFile(std::u16string_view path, std::size_t limit) {
  if (path.empty()) return false;
  struct stat st {};
  // stat follows links and opens nothing, so a FIFO or device is only looked at.
  if (::stat(to_fs_path(path).c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) <= limit;
}

std::optional<std::string> read_SettingsFile(std::u16string_view path, std::size_t limit) {
  if (path.empty()) return std::nullopt;
  // O_NONBLOCK: a FIFO put in the file's place must not stop the program.
  Descriptor fd(::open(to_fs_path(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  // The size test avoids reading a file that is already too large; the loop below counts again.
  if (!is_regular(fd.get(), &st) || static_cast<std::uintmax_t>(st.st_size) > limit) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > limit) return std::nullopt;  // grew while being read
  }
  return bytes;
}

bool write_WholeFile(std::u16string_view path, std::string_view bytes) {
  Descriptor fd(open_for_writing(path));
  if (fd.get() < 0) return false;
  // The old content is dropped only now, after the type check, so a failure from here on can leave
  // the file empty or partly written.
  if (::ftruncate(fd.get(), 0) != 0 || !write_all(fd.get(), bytes)) return false;
  return fd.close();
}

bool overwrite_FileStart(std::u16string_view path, std::string_view bytes) {
  Descriptor fd(open_for_writing(path));
  if (fd.get() < 0) return false;
  if (!write_all(fd.get(), bytes)) return false;
  return fd.close();
}

DisplayConfig read_DisplayConfigFile(std::u16string_view path) {
  if (std::optional<std::string> bytes = read_SettingsFile(path)) {
    if (std::optional<DisplayConfig> config = decode_DisplayConfig(*bytes)) return *config;
  }
  return DisplayConfig{};
}

void load_SettingsFiles(const ProgramHome& home, AppSettings& settings, DisplayConfig& display,
                        std::optional<ScreenSize> screen) {
  // A missing file acts like an empty one: `top` and `left` keep the values they came with, and
  // all recent entries are cleared.
  decode_SettingsText(read_SettingsFile(home.settings_text_path()).value_or(std::string()), settings);

  display = read_DisplayConfigFile(home.display_config_path());
  // The all-zero record of a missing or undecodable file also has 0 here, so one test covers both
  // cases.
  if (display.initialized == 0) set_DisplayDefaults(display);

  compact_RecentFiles(settings.recentFiles, [](const std::u16string& path) { return file_exists(path); });

  if (screen && settings.top > screen->height) settings.top = 0;
  if (screen && settings.left > screen->width) settings.left = 0;
  // Negative values are corrected even when no screen is given.
  if (settings.top < 0) settings.top = 0;
  if (settings.left < 0) settings.left = 0;
}

bool save_SettingsFiles(const ProgramHome& home, const AppSettings& settings, const DisplayConfig& display) {
  // Each result is kept in its own variable so that the second file is written even when the first
  // fails.
  const bool text_written = write_WholeFile(home.settings_text_path(), encode_SettingsText(settings));
  const bool display_written = overwrite_FileStart(home.display_config_path(), encode_DisplayConfig(display));
  return text_written && display_written;
}

}  // namespace kel
