/*
 * TempFolder creates its folder when constructed and deletes it with its contents when destroyed,
 * and home() presents the same folder as a program home. The helpers move whole files as raw
 * bytes, so CR LF line ends stay as written.
 */
#pragma once
// A fresh temporary folder per test, removed afterwards, and small file helpers.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/program_home.h"

namespace kel::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelkel-test-XXXXXX").string();
    // mkdtemp writes the unique name over the XXXXXX in place. If it fails, path_ stays empty and
    // the destructor removes nothing.
    if (char* made = ::mkdtemp(pattern.data())) path_ = made;
  }
  ~TempFolder() {
    // With an error code remove_all reports failure without throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  // A copy would delete the folder while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder as a program-home path: "/tmp/kelkel-test-abc/".
  std::u16string folder() const { return from_fs_path(path_) + u"/"; }
  ProgramHome home() const { return program_home_at(from_fs_path(path_)); }

 private:
  std::filesystem::path path_;
};

inline std::string read_bytes(const std::filesystem::path& path) {
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void touch(const std::filesystem::path& path) { write_bytes(path, "x"); }

}  // namespace kel::testing
