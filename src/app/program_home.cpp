#include "app/program_home.h"

#include <cstdlib>
#include <system_error>

#include "jcode/utf8.h"

namespace kel {

namespace fs = std::filesystem;

std::u16string with_trailing_slash(std::u16string_view folder) {
  std::u16string out(folder);
  if (out.empty()) return out;
  while (out.size() > 1 && out.back() == u'/' && out[out.size() - 2] == u'/') out.pop_back();
  if (out.back() != u'/') out.push_back(u'/');
  return out;
}

fs::path to_fs_path(std::u16string_view path) { return fs::path(utf8::from_utf16(path)); }

std::u16string from_fs_path(const fs::path& path) { return utf8::to_utf16(path.string()); }

ProgramHome program_home_at(std::u16string_view folder) {
  std::error_code ec;
  fs::path absolute = fs::absolute(to_fs_path(folder), ec);
  ProgramHome home;
  home.folder = with_trailing_slash(ec ? std::u16string(folder) : from_fs_path(absolute.lexically_normal()));
  return home;
}

ProgramHome program_home() {
  if (const char* env = std::getenv(kHomeEnvironmentVariable); env != nullptr && *env != '\0') {
    return program_home_at(utf8::to_utf16(env));
  }
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) return program_home_at(from_fs_path(exe.parent_path()));
  fs::path current = fs::current_path(ec);
  return program_home_at(ec ? std::u16string(u".") : from_fs_path(current));
}

bool file_exists(std::u16string_view path) {
  if (path.empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(to_fs_path(path), ec);
}

std::u16string make_Folder(std::u16string_view path, int mode) {
  if (path.empty()) return u"";
  std::u16string folder(path);
  if (folder.find_first_not_of(u'/') == std::u16string::npos) return folder;  // the root
  if (folder.back() == u'/') folder.pop_back();
  std::error_code ec;
  const fs::path fs_folder = to_fs_path(folder);
  fs::file_status status = fs::status(fs_folder, ec);
  if (fs::is_directory(status)) return folder;
  if (fs::exists(status)) return u"";  // a file of that name cannot serve as the folder
  if (mode != 1) return u"";
  // One level only: a missing parent makes the creation fail.
  fs::create_directory(fs_folder, ec);
  if (ec || !fs::is_directory(fs_folder, ec)) return u"";
  return folder;
}

}  // namespace kel
