/*
 * Turns box texts into search terms and, for mode ＝, into one criteria string. collect_Conditions
 * trims each text and splits it unless the mode is Equal. build_EqualCriteria then quotes and
 * joins the terms, and criteria_ErrorMessage puts a criteria above a fixed notice.
 */
#include "search/conditions.h"

#include "text/criteria_quote.h"

namespace kel::search {

namespace {

// The half-width space and the full-width one, which an input method types between two words.
constexpr std::u16string_view kSpaces = u" \u3000";

}  // namespace

Conditions collect_Conditions(const BoxTexts& boxes, Mode mode) {
  Conditions out;
  for (std::size_t j = 0; j < boxes.size(); ++j) {
    std::u16string_view text = boxes[j];
    const std::size_t first = text.find_first_not_of(kSpaces);
    if (first == std::u16string_view::npos) continue;
    text = text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
    const std::u16string field(kBoxFields[j]);
    if (mode == Mode::Equal) {
      out.push_back({field, std::u16string(text)});
      continue;
    }
    std::size_t start = 0;
    while (true) {
      const std::size_t space = text.find_first_of(kSpaces, start);
      // At the last piece space is npos, and substr cuts the oversized length at the text's end.
      // "a  b" gives "a" (start 0, space 1), "" (start 2, space 2) and "b" (start 3).
      out.push_back({field, std::u16string(text.substr(start, space - start))});
      if (space == std::u16string_view::npos) break;
      start = space + 1;
    }
  }
  return out;
}

std::u16string build_EqualCriteria(const Conditions& conditions) {
  std::u16string criteria;
  for (const Condition& c : conditions) {
    if (c.term.empty()) continue;
    // Tests the text built so far, not the index, so skipped terms leave no stray AND.
    if (!criteria.empty()) criteria += u" AND ";
    const std::u16string term = quote_Criteria(c.term);
    if (c.field == u"日時") {
      criteria += u"[" + c.field + u"] = #" + term + u"#";
    } else {
      criteria += u"[" + c.field + u"] = '" + term + u"'";
    }
  }
  return criteria;
}

std::u16string criteria_ErrorMessage(std::u16string_view criteria) {
  return std::u16string(criteria) + u"\r検索条件に誤りがあります。\r確認してください。";
}

}  // namespace kel::search
