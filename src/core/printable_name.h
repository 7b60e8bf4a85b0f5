#pragma once
// File and folder names as they may be shown to a person: a name on disk is any bytes but "/" and
// NUL, so it may carry terminal control sequences (ESC [ ...) or bytes that are no UTF-8. Those
// are written as \xHH (ESC as \x1B), so that a report shows the name instead of acting on it.

#include <string>
#include <string_view>

namespace kel {

// UTF-8 text with every C0 control, DEL, C1 control (U+0080..U+009F) and byte that is not part of
// a valid UTF-8 sequence written as \xHH; a backslash is written as \\ so that the form is
// unambiguous. Everything else is kept as it is.
std::string printable_Name(std::string_view name);

// The same for a UTF-16 text (a lone surrogate becomes \uHHHH).
std::u16string printable_Name(std::u16string_view name);

}  // namespace kel
