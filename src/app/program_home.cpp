/*
 * Works out the program's home folder and install folder, and checks or creates folders. The home
 * comes from an environment variable if that is set and not empty, otherwise from the user's XDG
 * data folder; the install folder follows the running executable. Paths are UTF-16 text between
 * functions and become filesystem paths just around library calls. Folders of a program home end
 * in a slash, whereas make_Folder returns its folder without one.
 */
#include "app/program_home.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <system_error>

#include "jcode/utf8.h"

namespace kel {

namespace fs = std::filesystem;

// Reduces a run of closing slashes to one: "a//" gives "a/" and "//" gives "/". Empty text stays
// empty, since a slash added to it would name the root.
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
  // A relative folder is resolved against the current directory now, so a later change of
  // directory does not move the home. If that fails, the text is used as given.
  fs::path absolute = fs::absolute(to_fs_path(folder), ec);
  ProgramHome home;
  home.folder = with_trailing_slash(ec ? std::u16string(folder) : from_fs_path(absolute.lexically_normal()));
  // Both folders are the same for a direct caller; program_home overwrites this one with the
  // executable's install folder.
  home.install_folder = home.folder;
  return home;
}

namespace {

// The value of an environment variable when it is an absolute path.
std::optional<std::string> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  // An empty value fails this test too, as its first character is the terminating NUL, and counts
  // as unset.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

std::string user_home_directory() {
  if (auto home = absolute_env("HOME")) return *home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  std::error_code ec;
  const fs::path current = fs::current_path(ec);
  return ec ? std::string("/") : current.string();
}

std::optional<fs::path> executable_folder() {
  std::error_code ec;
  // This link names the running binary regardless of the current directory or how the program was
  // started.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

}  // namespace

std::u16string default_home_folder() {
  fs::path data_home;
  if (auto xdg = absolute_env("XDG_DATA_HOME")) {
    data_home = *xdg;
  } else {
    data_home = fs::path(user_home_directory()) / ".local" / "share";
  }
  return with_trailing_slash(from_fs_path((data_home / "kelkel").lexically_normal()));
}

std::u16string install_folder_of(std::u16string_view executable_folder) {
  std::error_code ec;
  const fs::path beside = to_fs_path(executable_folder);
  // The presence of Kel.org marks the install folder. The executable's own folder is tried first
  // and is also the answer when no marker is found.
  if (fs::is_regular_file(beside / "Kel.org", ec)) return with_trailing_slash(from_fs_path(beside));
#ifdef KEL_SHARE_FROM_BIN
  const fs::path share = (beside / KEL_SHARE_FROM_BIN).lexically_normal();
  if (fs::is_regular_file(share / "Kel.org", ec)) return with_trailing_slash(from_fs_path(share));
#endif
  return with_trailing_slash(from_fs_path(beside));
}

std::u16string program_install_folder() {
  std::error_code ec;
  const fs::path folder = executable_folder().value_or(fs::current_path(ec));
  return install_folder_of(from_fs_path(folder));
}

ProgramHome program_home() {
  ProgramHome home;
  if (const char* env = std::getenv(kHomeEnvironmentVariable); env != nullptr && *env != '\0') {
    home = program_home_at(utf8::to_utf16(env));
  } else {
    home.folder = default_home_folder();
  }
  home.install_folder = program_install_folder();
  return home;
}

bool make_ProgramHome(const ProgramHome& home) {
  std::error_code ec;
  const fs::path folder = to_fs_path(home.folder);
  fs::create_directories(folder, ec);
  // The outcome is judged by the folder itself, because create_directories also returns false when
  // the folder was already there.
  return fs::is_directory(folder, ec);
}

bool file_exists(std::u16string_view path) {
  if (path.empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(to_fs_path(path), ec);
}

// Returns the usable folder, or empty text on failure. Only mode 1 may create it: for "/a/b/" with
// "/a" present the result is "/a/b", with "/a" absent it is empty.
std::u16string make_Folder(std::u16string_view path, int mode) {
  if (path.empty()) return u"";
  std::u16string folder(path);
  // Text made of slashes alone leaves before the closing slash is removed, which would turn "/"
  // into an empty path.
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
