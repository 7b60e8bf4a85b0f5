/*
 * Cuts a text at its first CR and doubles its quotes, counting them first and copying afterwards.
 */
#include "text/criteria_quote.h"

#include <algorithm>

namespace kel {

std::u16string quote_Criteria(std::u16string_view text) {
  const std::u16string_view first_line = text.substr(0, text.find(u'\r'));  // npos keeps the whole text
  const auto quotes = static_cast<std::size_t>(std::count(first_line.begin(), first_line.end(), u'\''));
  // Exact size for the unchecked writes through `to`: "It's" needs 4 + 1 units.
  std::u16string out(first_line.size() + quotes, u'\0');
  char16_t* to = out.data();
  for (char16_t c : first_line) {
    *to++ = c;
    if (c == u'\'') *to++ = c;
  }
  return out;
}

}  // namespace kel
