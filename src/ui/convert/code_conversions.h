#pragma once
// The five conversions of the code conversion window, in the order "変換開始" runs them.

#include <array>
#include <string>
#include <string_view>

namespace kel::ui {

struct CodeConversion {
  const char* name;     // menu item
  const char* caption;  // menu caption and box label
  std::u16string (*convert)(std::u16string_view);
};

extern const std::array<CodeConversion, 5> kCodeConversions;

// A box's text (LF line ends) converted by conversion `index`: the line ends go in as CR LF, as
// mail text has them, and come back as LF for the box.
std::u16string convert_BoxText(int index, std::u16string_view box_text);

}  // namespace kel::ui
