#pragma once
// UTF-8 <-> UTF-16, the one conversion used for the database, the command line and files written
// for people. Invalid input never fails: malformed UTF-8 sequences and unpaired surrogates become
// U+FFFD.

#include <string>
#include <string_view>

namespace kel::utf8 {

std::u16string to_utf16(std::string_view utf8);
std::string from_utf16(std::u16string_view utf16);

}  // namespace kel::utf8
