#pragma once
// Making a text fit for use as a criterion: the duplicate check and the search compare stored
// values with texts prepared the same way.

#include <string>
#include <string_view>

namespace kel {

// The text cut before its first CR (only the first line remains), with every single quote (')
// doubled (''). Each quote of the input is doubled exactly once: "It's" gives "It''s", "''" gives
// "''''". Never fails.
std::u16string quote_Criteria(std::u16string_view text);

}  // namespace kel
