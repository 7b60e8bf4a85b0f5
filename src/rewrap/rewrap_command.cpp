/*
 * Asks for a line width and re-wraps a single text in place. mojisu_henkou gets the width from
 * ask_RewrapWidth, which offers the remembered one and has read_WidthAnswer parse the reply, then
 * asks for confirmation before it changes the text. Declining at either step leaves the text
 * alone, though the remembered width may already have changed.
 */
#include "rewrap/rewrap_command.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "jcode/wide_digits.h"
#include "text/rewrap.h"

namespace kel {

namespace {

std::u16string decimal(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

bool is_digit(char16_t c) { return digit_Value(c) >= 0; }

// A digit of either width as the ASCII digit strtod reads.
char ascii_Digit(char16_t c) { return static_cast<char>('0' + digit_Value(c)); }

}  // namespace

std::optional<std::int16_t> read_WidthAnswer(const std::optional<std::u16string>& answer) {
  // A cancelled prompt reads as 0, like an answer without a number. nullopt is kept for a number
  // out of range, the one case that brings up a message.
  if (!answer) return 0;
  const std::u16string& text = *answer;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'　')) ++i;
  // The leading number, as plain ASCII for strtod; anything after it is ignored.
  std::string number;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) number.push_back(static_cast<char>(text[i++]));
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) number.push_back(ascii_Digit(text[i++])), ++digits;
  if (i < text.size() && text[i] == u'.') {
    number.push_back('.');
    ++i;
    while (i < text.size() && is_digit(text[i])) number.push_back(ascii_Digit(text[i++])), ++digits;
  }
  // A lone "-" or "." has no digits and gives 0, while ".5" has one and goes on.
  if (digits == 0) return 0;
  if (i + 1 < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    std::size_t j = i + 1;
    // The exponent is built apart and joined on only if a digit follows: "7e1" reads as 70, but
    // "72em" as 72.
    std::string exponent = "e";
    if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) exponent.push_back(static_cast<char>(text[j++]));
    if (j < text.size() && is_digit(text[j])) {
      while (j < text.size() && is_digit(text[j])) exponent.push_back(ascii_Digit(text[j++]));
      number += exponent;
    }
  }
  // Under the default rounding mode "72.5" gives 72 and "73.5" gives 74.
  const double value = std::nearbyint(std::strtod(number.c_str(), nullptr));  // halves to even
  // Checked after rounding and before the cast, which would be undefined for a value such as 1e9.
  if (!(value >= -32768.0 && value <= 32767.0)) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

std::optional<std::int16_t> ask_RewrapWidth(UserInterface& ui, std::int16_t& remembered, std::int16_t default_width) {
  if (remembered <= 0) remembered = default_width;
  const auto answer = ui.input(std::u16string(kRewrapPrompt), u"", decimal(remembered));
  const std::optional<std::int16_t> width = read_WidthAnswer(answer);
  if (!width) {
    ui.message(std::u16string(kWidthOutOfRange), MessageIcon::Exclamation);
    return std::nullopt;
  }
  // Stored before the test below, so a cancel leaves 0 here and the next call starts from the
  // default width again.
  remembered = *width;
  if (*width <= 1) return std::nullopt;
  return *width;
}

std::u16string rewrap_Question(std::int16_t width) { return decimal(width) + u"　で改行します。よろしいですか？"; }

bool mojisu_henkou(UserInterface& ui, std::u16string& text, std::int16_t& remembered, std::int16_t default_width,
                   std::int16_t csw) {
  const std::optional<std::int16_t> width = ask_RewrapWidth(ui, remembered, default_width);
  if (!width) return false;
  if (ui.question(rewrap_Question(*width)) != Answer::Yes) return false;
  text = mojisuu_henkan_sub(text, *width, csw);
  return true;
}

}  // namespace kel
