#include "import/log_cut.h"

#include <cstdint>

#include "import/mail_date.h"
#include "import/multipart.h"
#include "text/criteria_quote.h"
#include "text/text_cleanup.h"

namespace kel {
namespace {

using Pos = std::int64_t;  // 1-based character position; 0 = none

// Position of `pattern` at or after `from`, or 0. An empty pattern is found at `from` itself while
// that lies inside a non-empty text.
Pos find_from(std::u16string_view text, std::u16string_view pattern, Pos from) {
  const Pos n = static_cast<Pos>(text.size());
  if (from < 1) from = 1;
  if (from > n) return 0;
  if (pattern.empty()) return from;
  const std::size_t i = text.find(pattern, static_cast<std::size_t>(from - 1));
  return i == std::u16string_view::npos ? 0 : static_cast<Pos>(i) + 1;
}

// End of the header block: the position of the CR that begins the first empty line (1 when the
// text begins with one), or past the end of the text when there is none.
Pos header_block_end(std::u16string_view text) {
  if (text.starts_with(u"\r\n")) return 1;
  const std::size_t i = text.find(u"\r\n\r\n");
  return i == std::u16string_view::npos ? static_cast<Pos>(text.size()) + 1 : static_cast<Pos>(i) + 3;
}

// Position of the header line that begins with `name`: at the start of the text or right after a
// LF, before `block_end`; 0 when none.
Pos find_header_line(std::u16string_view text, std::u16string_view name, Pos block_end) {
  for (Pos p = find_from(text, name, 1); p != 0 && p < block_end; p = find_from(text, name, p + 1)) {
    if (p == 1 || text[static_cast<std::size_t>(p - 2)] == u'\n') return p;
  }
  return 0;
}

// End of a "NeXtItEm" field: the first CR LF at or after `from` that is followed by a character
// above 0x20 or by the end of the text; 0 when none.
Pos find_item_end(std::u16string_view text, Pos from) {
  const Pos n = static_cast<Pos>(text.size());
  Pos p = find_from(text, u"\r\n", from);
  while (p != 0) {
    const Pos next = p + 2;  // position of the character after the pair
    if (next > n || text[static_cast<std::size_t>(next - 1)] > u' ') return p;
    p = find_from(text, u"\r\n", p + 1);
  }
  return 0;
}

// Last NUL at or before `pos`, or 0.
Pos find_nul_back(std::u16string_view text, Pos pos) {
  const Pos n = static_cast<Pos>(text.size());
  if (pos > n) pos = n;
  if (pos < 1) return 0;
  const std::size_t i = text.rfind(u'\0', static_cast<std::size_t>(pos - 1));
  return i == std::u16string_view::npos ? 0 : static_cast<Pos>(i) + 1;
}

std::u16string without_quotes(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c != u'"' && c != u'\'') out.push_back(c);
  }
  return out;
}

std::u16string clean_value(std::u16string_view name, std::u16string_view value) {
  if (name == kFieldBody) return trim_Blanks(take_FirstPart(value), kTrimEnd);
  std::u16string v = trim_Blanks(remove_LineBreaks(value), kTrimBoth);
  if (name == kFieldSender || name == kFieldRecipient) v = without_quotes(v);
  return v;
}

}  // namespace

MailCut cut_LogText(const RuleTable& rules, std::u16string_view text) {
  MailCut cut;
  const Pos n = static_cast<Pos>(text.size());
  Pos next_start = 0;
  Pos header_end = 0;
  Pos block_end = -1;  // of the header block, found when a rule first needs it

  for (int i = 0; i < kRuleCount; ++i) {
    const FieldRule& rule = rules[static_cast<std::size_t>(i)];
    std::u16string& value = cut.values[static_cast<std::size_t>(i)];

    // The text the start delimiter stands for (a header line's name without its marker).
    std::u16string_view start_text = rule.start;
    Pos s;
    if (rule.start == kContinueMarker) {
      s = next_start;
    } else if (rule.start == kHeaderEndMarker) {
      s = header_end;
    } else if (rule.start.starts_with(kHeaderLineMarker) && rule.start.size() > kHeaderLineMarker.size()) {
      start_text.remove_prefix(kHeaderLineMarker.size());
      if (block_end < 0) block_end = header_block_end(text);
      s = find_header_line(text, start_text, block_end);
    } else {
      s = find_from(text, rule.start, 1);
    }
    if (s == 0) continue;

    Pos e;
    bool failed = false;
    if (rule.end == kEofMarker) {
      e = n + 1;
    } else if (rule.end == kNulMarker) {
      // A text without the NUL before the start is a failure even when none follows either; the
      // row is then skipped like any row whose end is not found.
      e = find_from(text, std::u16string_view(u"\0", 1), s);
      const Pos nul = find_nul_back(text, s);
      if (nul == 0) {
        cut.failures.push_back(make_Failure(ImportFailureNumber::kNulDelimiter, rule.name));
        failed = true;
      } else {
        s = nul + 1;
      }
    } else if (rule.end == kNextItemMarker) {
      e = find_item_end(text, s);
    } else {
      e = find_from(text, rule.end, s);
    }
    if (rule.end != kNulMarker && rule.start != kContinueMarker) s += static_cast<Pos>(start_text.size());
    if (e == 0) continue;

    if (!failed) {
      if (e < s) {
        cut.failures.push_back(make_Failure(ImportFailureNumber::kCutLength, rule.name));
      } else if (s <= n) {
        const Pos length = std::min(e - s, n + 1 - s);
        value = clean_value(rule.name, text.substr(static_cast<std::size_t>(s - 1), static_cast<std::size_t>(length)));
      }
    }

    next_start = e + static_cast<Pos>(rule.end.size());
    if (header_end < e) header_end = e + 1;
  }

  MailCriteria& c = cut.criteria;
  for (int i = 0; i < kRuleCount; ++i) {
    const std::u16string& name = rules[static_cast<std::size_t>(i)].name;
    std::u16string& value = cut.values[static_cast<std::size_t>(i)];
    if (name == kFieldDate) {
      if (!c[MailCriteria::kDate].empty()) continue;
      value = make_DateText(value);
      c[MailCriteria::kDate] = value;
    } else if (name == kFieldSubject) {
      if (!c[MailCriteria::kSubject].empty()) continue;
      value = quote_Criteria(remove_LineBreaks(value));
      c[MailCriteria::kSubject] = value;
    } else if (name == kFieldSender) {
      if (!c[MailCriteria::kSender].empty()) continue;
      value = quote_Criteria(value);
      c[MailCriteria::kSender] = value;
    } else if (name == kFieldRecipient) {
      if (!c[MailCriteria::kRecipient].empty()) continue;
      value = quote_Criteria(value);
      c[MailCriteria::kRecipient] = value;
    }
  }
  return cut;
}

}  // namespace kel
