#pragma once
// The operating system's errors in the words a person reads: a Japanese sentence for the error,
// followed by the system's own text in parentheses (the C library gives it in English).

#include <string>
#include <system_error>

namespace kel {

// For example "フォルダまたはファイルがありません。（No such file or directory）".
std::u16string describe_SystemError(const std::error_code& error);

}  // namespace kel
