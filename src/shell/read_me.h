#pragma once
// The program's read-me text as the editor window shows it.

#include <optional>
#include <string>
#include <string_view>

namespace kel {

// The path of "ReadMe.txt" in `folder` (one "/" between them, also when the folder ends with one).
std::u16string readMe_Path(std::u16string_view folder);

// The lines of the file (a line ends at CR LF, CR or LF), each followed by CR LF; the bytes are
// UTF-8 when valid, else Shift JIS. An empty file gives an empty text; nullopt when the file cannot
// be read.
std::optional<std::u16string> read_ReadMe(std::u16string_view path);

}  // namespace kel
