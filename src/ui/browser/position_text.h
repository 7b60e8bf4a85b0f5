#pragma once
// The number typed into the position box: the number at the start of the text, as the classic
// numeric reading does it (blanks skipped, also between digits; an optional sign; a fraction is
// rounded, halves to even; reading stops at the first character that cannot continue the number;
// no number gives 0). Numbers beyond the 32-bit range are clamped to it.

#include <cstdint>
#include <string_view>

namespace kel::ui {

std::int32_t position_Number(std::u16string_view text);

}  // namespace kel::ui
