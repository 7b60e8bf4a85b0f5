#pragma once
// The search conditions: the five condition boxes of the search window in index order, the three
// modes and the list of (field, term) pairs a search runs with, and the equality criteria of
// mode ＝.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kel::search {

enum class Mode { And, Or, Equal };

// The field each condition box searches, by box index (the label of the box names it).
inline constexpr std::array<std::u16string_view, 5> kBoxFields = {u"内容", u"件名", u"差出人", u"日時", u"宛先"};
using BoxTexts = std::array<std::u16string, 5>;

// One pair of `jyouken`: the field and the term; an empty term takes part in nothing.
struct Condition {
  std::u16string field;
  std::u16string term;
  bool operator==(const Condition&) const = default;
};
using Conditions = std::vector<Condition>;

// The conditions of the boxes, visited in index order: each text without leading and trailing
// spaces (half-width or full-width); an empty box is skipped. Mode ＝ takes the whole text, AND
// and OR one pair per piece between spaces of either width (two spaces in a row give an empty
// piece).
Conditions collect_Conditions(const BoxTexts& boxes, Mode mode);

// The criteria text of mode ＝: "[field] = 'term'" (日時: "[日時] = #term#") for each condition with
// a term, joined by " AND ", each term passed through quote_Criteria. Empty when no term.
std::u16string build_EqualCriteria(const Conditions& conditions);

// The message for a criteria the engine refuses.
std::u16string criteria_ErrorMessage(std::u16string_view criteria);

}  // namespace kel::search
