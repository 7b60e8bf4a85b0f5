#include "app/settings_files.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "jcode/cp932.h"
#include "jcode/utf8.h"

namespace kel {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kTextLines = 2 + kRecentUsed;

// True when the entry comes back from a line of the file as the same text.
bool fits_on_a_line(const std::u16string& entry) {
  if (entry.find_first_of(u"\r\n") != std::u16string::npos) return false;
  return cp932::decode(cp932::encode(entry)) == entry;
}

// The file's lines without their ends; a last line without an end counts, an empty tail does not.
std::vector<std::string_view> split_lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < bytes.size() && lines.size() < kTextLines) {
    std::size_t end = bytes.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (next != end && !line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR LF
    lines.push_back(line);
    start = next;
  }
  return lines;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::string encode_SettingsText(const AppSettings& settings) {
  std::string out;
  out += utf8::from_utf16(format_StoredInt(settings.top));
  out += kLineEnd;
  out += utf8::from_utf16(format_StoredInt(settings.left));
  out += kLineEnd;
  for (int i = 0; i < kRecentUsed; ++i) {
    const std::u16string& entry = settings.recentFiles.entries[i];
    if (fits_on_a_line(entry)) out += cp932::encode(entry);
    out += kLineEnd;
  }
  return out;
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
    settings.recentFiles.entries[i] = line < lines.size() ? cp932::decode(lines[line]) : std::u16string();
  }
}

std::optional<std::string> read_WholeFile(std::u16string_view path) {
  std::ifstream in(to_fs_path(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool write_WholeFile(std::u16string_view path, std::string_view bytes) {
  std::ofstream out(to_fs_path(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

bool overwrite_FileStart(std::u16string_view path, std::string_view bytes) {
  const std::string name = to_fs_path(path).string();
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name.c_str(), "r+b"));
  if (!file) file.reset(std::fopen(name.c_str(), "wb"));
  if (!file) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
  return std::fclose(file.release()) == 0;
}

DisplayConfig read_DisplayConfigFile(std::u16string_view path) {
  if (std::optional<std::string> bytes = read_WholeFile(path)) {
    if (std::optional<DisplayConfig> config = decode_DisplayConfig(*bytes)) return *config;
  }
  return DisplayConfig{};
}

void load_SettingsFiles(const ProgramHome& home, AppSettings& settings, DisplayConfig& display,
                        std::optional<ScreenSize> screen) {
  decode_SettingsText(read_WholeFile(home.settings_text_path()).value_or(std::string()), settings);

  display = read_DisplayConfigFile(home.display_config_path());
  if (display.initialized == 0) set_DisplayDefaults(display);

  compact_RecentFiles(settings.recentFiles, [](const std::u16string& path) { return file_exists(path); });

  if (screen && settings.top > screen->height) settings.top = 0;
  if (screen && settings.left > screen->width) settings.left = 0;
  if (settings.top < 0) settings.top = 0;
  if (settings.left < 0) settings.left = 0;
}

bool save_SettingsFiles(const ProgramHome& home, const AppSettings& settings, const DisplayConfig& display) {
  const bool text_written = write_WholeFile(home.settings_text_path(), encode_SettingsText(settings));
  const bool display_written = overwrite_FileStart(home.display_config_path(), encode_DisplayConfig(display));
  return text_written && display_written;
}

}  // namespace kel
