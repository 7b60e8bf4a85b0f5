// Fuzz target for the search's condition parsing. The input is five box texts (UTF-8, separated by
// 0xFF) and the mode (the first byte). Checks: no crash; in AND and OR the pieces of each box
// joined by single spaces give the box's text without its outer spaces, each full-width space
// read as a half-width one, and no piece holds either space; in ＝ each term is that whole text;
// the equality criteria quotes every term so that its single quotes come in pairs.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "jcode/utf8.h"
#include "search/conditions.h"

namespace {

// The half-width space and the full-width one (U+3000) both trim and split a box's text.
constexpr std::u16string_view kSpaces = u" \u3000";

std::u16string trimmed(std::u16string_view text) {
  const std::size_t first = text.find_first_not_of(kSpaces);
  if (first == std::u16string_view::npos) return {};
  return std::u16string(text.substr(first, text.find_last_not_of(kSpaces) - first + 1));
}

std::u16string half_width_spaces(std::u16string text) {
  for (char16_t& c : text)
    if (c == u'\u3000') c = u' ';
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kel::search;
  if (size < 1) return 0;
  const Mode mode = static_cast<Mode>(data[0] % 3);
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  BoxTexts boxes;
  std::size_t at = 0;
  for (std::size_t j = 0; j < boxes.size() && at <= input.size(); ++j) {
    std::size_t end = input.find('\xff', at);
    if (end == std::string_view::npos) end = input.size();
    boxes[j] = kel::utf8::to_utf16(std::string(input.substr(at, end - at)));
    at = end + 1;
  }
  const Conditions conditions = collect_Conditions(boxes, mode);
  std::size_t next = 0;
  for (std::size_t j = 0; j < boxes.size(); ++j) {
    const std::u16string text = trimmed(boxes[j]);
    if (text.empty()) continue;
    std::u16string joined;
    bool first = true;
    while (next < conditions.size() && conditions[next].field == kBoxFields[j]) {
      if (mode != Mode::Equal && conditions[next].term.find_first_of(kSpaces) != std::u16string::npos) std::abort();
      if (!first) joined += u' ';
      joined += conditions[next++].term;
      first = false;
      if (mode == Mode::Equal) break;
    }
    if (joined != (mode == Mode::Equal ? text : half_width_spaces(text))) std::abort();
  }
  if (next != conditions.size()) std::abort();
  if (mode == Mode::Equal) {
    const std::u16string criteria = build_EqualCriteria(conditions);
    std::size_t quotes = 0;
    for (char16_t c : criteria) quotes += c == u'\'';
    if (quotes % 2 != 0) std::abort();
    (void)criteria_ErrorMessage(criteria);
  }
  return 0;
}
