#pragma once
// The mail files of the transfer folder: listing, reading and deleting.
//
// A format's files are those whose name matches "*." followed by its extension without regard to
// letter case (an empty extension matches names without a dot), in name order (ASCII letters
// compared without case, then byte order). Only ordinary files count; folders are never listed.
// A mail file is read as bytes, every lone LF and lone CR becomes CR LF, and the bytes are decoded
// losslessly as Shift JIS.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

// File names held compactly (one buffer), for folders of hundreds of thousands of files.
class FileNameList {
 public:
  std::size_t size() const { return offsets_.size(); }
  bool empty() const { return offsets_.empty(); }
  std::string_view operator[](std::size_t i) const;
  void add(std::string_view name);
  void sort_by_name();

 private:
  std::string buffer_;
  std::vector<std::uint32_t> offsets_;  // start of each name in buffer_; names end with '\0'
};

// True when `name` matches "*." + extension ignoring ASCII letter case.
bool matches_Extension(std::string_view name, std::string_view extension);

// Number of ordinary files in the folder (0 when it cannot be read).
std::int64_t count_Files(const std::filesystem::path& folder);

// The folder's ordinary files with the extension, in name order (empty when it cannot be read).
FileNameList list_Files(const std::filesystem::path& folder, std::string_view extension);

// Lone LF and lone CR become CR LF; CR LF stays.
std::string normalize_LineEnds(std::string_view bytes);

enum class ReadStatus { Ok, CannotOpen, CannotRead };

// Reads a whole file into `bytes` (reusing its storage).
ReadStatus read_FileBytes(const std::filesystem::path& path, std::string& bytes);

// The text of a mail file's bytes: line ends made CR LF, decoded as Shift JIS.
std::u16string mail_Text(std::string_view bytes);

}  // namespace kel
