#pragma once
// Cutting one mail text into field values by the rules of its import format, and deriving the
// criteria of the duplicate check. Pure text work: no database, no questions. Failures met on the
// way are collected in order; the caller reports them (the cut goes on after each as if the
// person had answered Yes: the failed value stays empty).
//
// First pass, rows 0..9: the start position comes from the start delimiter (searched from the
// beginning of the text, or a marker: "ReNzOkU" = after the previous cut's end delimiter,
// "EnDoFhEaDeR" = past the furthest cut; "HeAdEr" before a header name = that header line of the
// mail's own header block, the first line included); the end position from the end delimiter (searched from
// the start delimiter's own position, or "EOF", "NoTnUlL", "NeXtItEm"); a row whose start or end
// is not found is skipped. Values are cleaned by their target field: "内容" is reduced to its first
// MIME part and trimmed at the end; every other value is unfolded (CR LF and tabs deleted) and
// trimmed at both ends, and "差出人" and "宛先" lose every " and '.
//
// Second pass: the first "日時" row that yields a date gives the date text (make_DateText), which
// replaces its value; the first non-empty "件名" (first line, quotes doubled), "差出人" and "宛先"
// (quotes doubled) give the other criteria and replace their values the same way.
//
// "NeXtItEm" ends a field at the first CR LF followed by a character above 0x20, or at a CR LF
// that ends the text; a line followed by a continuation line (blank or tab) or by an empty line
// goes on.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "import/import_failures.h"
#include "import/import_format.h"

namespace kel {

using FieldValues = std::array<std::u16string, kRuleRows>;

struct MailCut {
  FieldValues values{};
  MailCriteria criteria;
  std::vector<ImportFailure> failures;  // in the order met
};

MailCut cut_LogText(const RuleTable& rules, std::u16string_view text);

}  // namespace kel
