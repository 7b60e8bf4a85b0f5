#include "text/criteria_quote.h"

namespace kel {

std::u16string quote_Criteria(std::u16string_view text) {
  const std::size_t cr = text.find(u'\r');
  const std::u16string_view first_line = text.substr(0, cr);  // npos keeps the whole text
  std::u16string out;
  out.reserve(first_line.size() + 8);
  for (char16_t c : first_line) {
    out.push_back(c);
    if (c == u'\'') out.push_back(c);
  }
  return out;
}

}  // namespace kel
