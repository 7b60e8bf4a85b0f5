#pragma once
// Comparing file names and paths without regard to letter case, as the data-file names, the
// recent list and the data folder are compared. Folds the Latin, Greek and Cyrillic capitals of
// the Shift JIS repertoire (ASCII and full-width Latin included); every other character compares
// as itself.

#include <cstddef>
#include <string>
#include <string_view>

namespace kel {

// The small letter of a capital, any other character unchanged.
char16_t fold_case(char16_t c);

// True when the two texts are equal ignoring case.
bool equal_IgnoringCase(std::u16string_view a, std::u16string_view b);

// Position (0-based) of the first occurrence of `needle` in `text` ignoring case, or npos.
// An empty needle is found at 0.
std::size_t find_IgnoringCase(std::u16string_view text, std::u16string_view needle);

// True when `text` ends with `suffix` ignoring case (for extensions such as ".mdb").
bool ends_with_IgnoringCase(std::u16string_view text, std::u16string_view suffix);

}  // namespace kel
