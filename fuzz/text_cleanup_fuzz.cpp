// Fuzz target for remove_LineBreaks, trim_Blanks and quote_Criteria over raw UTF-16 units, with
// the properties each promises.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "jcode/cp932.h"
#include "text/criteria_quote.h"
#include "text/text_cleanup.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool is_blank(char16_t c) { return c == u'\u3000' || kel::cp932::code_of(c) <= 0x20; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int sides = data[0] & 0x07;
  std::u16string text;
  for (std::size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));

  // remove_LineBreaks: no tab left; removing pairs and tabs from the input by hand gives the same.
  const std::u16string unfolded = kel::remove_LineBreaks(text);
  check(std::find(unfolded.begin(), unfolded.end(), u'\t') == unfolded.end());
  std::u16string expected;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\t') continue;
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      ++i;
      continue;
    }
    expected.push_back(text[i]);
  }
  check(unfolded == expected);

  // trim_Blanks: a piece of the input with no blank left on the trimmed sides, and nothing but
  // blanks cut off.
  const std::u16string trimmed = kel::trim_Blanks(text, sides);
  const std::size_t at = text.find(trimmed);
  check(at != std::u16string::npos);
  if (!trimmed.empty()) {
    if (sides & kel::kTrimStart) check(!is_blank(trimmed.front()));
    if (sides & kel::kTrimEnd) check(!is_blank(trimmed.back()));
  }
  std::size_t lead = 0;
  while ((sides & kel::kTrimStart) && lead < text.size() && is_blank(text[lead])) ++lead;
  check(text.compare(lead, trimmed.size(), trimmed) == 0);
  for (std::size_t i = lead + trimmed.size(); i < text.size(); ++i) check(is_blank(text[i]));

  // quote_Criteria: the first line with each quote doubled.
  const std::u16string quoted = kel::quote_Criteria(text);
  check(quoted.find(u'\r') == std::u16string::npos);
  std::u16string undoubled;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    undoubled.push_back(quoted[i]);
    if (quoted[i] == u'\'') {
      check(i + 1 < quoted.size() && quoted[i + 1] == u'\'');
      ++i;
    }
  }
  check(undoubled == text.substr(0, text.find(u'\r')));
  return 0;
}
