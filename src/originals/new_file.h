#pragma once
// Writing a file that must not exist yet: created exclusively and never through a symbolic link,
// so that a name already taken (a file, a folder or a link planted there) is refused instead of
// written through. A failed write leaves no file behind.

#include <filesystem>
#include <string_view>

namespace kel::originals {

// Writes `data` into the new file `path` with permission `mode`; 0, or the errno of the failure
// (EEXIST when the name is taken).
int write_NewFile(const std::filesystem::path& path, std::string_view data, unsigned mode);

}  // namespace kel::originals
