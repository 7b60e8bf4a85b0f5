#pragma once
// The interactive re-wrap of one text: ask for the width (proposing the remembered one), confirm,
// re-wrap. Window-independent: the windows hand in their text and their remembered width.

#include <cstdint>
#include <optional>
#include <string>

#include "core/user_interface.h"

namespace kel {

inline constexpr std::u16string_view kRewrapPrompt = u"一行の文字数を変更します。";

// Reads an input-box answer as the width: blanks before it skipped, the leading number taken
// (sign, digits half- or full-width, a decimal point, an exponent), rounded to the nearest whole number with halves
// to the even neighbour. No number (also a cancelled box) reads as 0. nullopt when the number lies
// outside -32768..32767 and so cannot be a width.
std::optional<std::int16_t> read_WidthAnswer(const std::optional<std::u16string>& answer);

// The message for an answer outside the 16-bit range.
inline constexpr std::u16string_view kWidthOutOfRange = u"一行の文字数は 2 から 32767 までの数で指定してください。";

// Asks for the width. `remembered` (0 or below: not chosen yet, the default is proposed) takes
// every answer at once, valid or not, except one out of range, which is refused with a message
// and leaves it as it was. The width to use, or nullopt when the command ends here (an answer of 1
// or less, no number, cancel, out of range).
std::optional<std::int16_t> ask_RewrapWidth(UserInterface& ui, std::int16_t& remembered, std::int16_t default_width);

// "N　で改行します。よろしいですか？"
std::u16string rewrap_Question(std::int16_t width);

// mojisu_henkou over a text with CR LF line ends: asks, confirms and re-wraps `text` in place.
// true when the text was re-wrapped.
bool mojisu_henkou(UserInterface& ui, std::u16string& text, std::int16_t& remembered, std::int16_t default_width,
                   std::int16_t csw);

}  // namespace kel
