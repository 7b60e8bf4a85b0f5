/*
 * Decides whether a plain text is too poor beside the text of its HTML counterpart, comparing
 * lengths in which a run of white space counts once.
 */
#include "mime/alternative_choice.h"

namespace kel::mime {
namespace {

bool is_white(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v' || c == u'\u3000' ||
         c == u'\u00A0';
}

bool names_html(std::u16string_view text) {
  for (std::size_t i = 0; i + 4 <= text.size(); ++i) {
    auto up = [&](std::size_t k) {
      return text[i + k] >= u'a' && text[i + k] <= u'z' ? text[i + k] - 32 : text[i + k];
    };
    if (up(0) == u'H' && up(1) == u'T' && up(2) == u'M' && up(3) == u'L') return true;
  }
  return false;
}

}  // namespace

std::size_t collapsed_Length(std::u16string_view text) {
  std::size_t length = 0;
  bool blank = false;  // a blank is owed before the next character
  for (const char16_t c : text) {
    if (is_white(c)) {
      // Leading blanks owe nothing and a trailing one is never paid: " a  b " gives 3.
      blank = length > 0;
      continue;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) continue;  // the second half of a pair
    length += blank ? 2 : 1;
    blank = false;
  }
  return length;
}

bool is_StubPlainText(std::u16string_view plain) {
  const std::size_t length = collapsed_Length(plain);
  // The length limit keeps a longer text that merely mentions HTML from being a stub.
  return length == 0 || (length <= kStubLength && names_html(plain));
}

bool plain_FallsShort(std::u16string_view plain, std::u16string_view html_text) {
  const std::size_t html_length = collapsed_Length(html_text);
  if (html_length == 0) return false;
  // Against an HTML length of 100, 50 suffices and 49 falls short, unless the plain text is a
  // stub.
  return is_StubPlainText(plain) || collapsed_Length(plain) * 2 < html_length;
}

}  // namespace kel::mime
