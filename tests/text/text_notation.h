#pragma once
// Test notation for texts: UTF-8 literals where "↵" stands for CR LF, "·" for a half-width space
// and "⇥" for a tab, as in the examples the behaviour is described with.

#include <string>
#include <string_view>

#include "jcode/utf8.h"

namespace kel::test {

inline std::u16string T(std::string_view utf8) {
  std::u16string out;
  for (char16_t c : kel::utf8::to_utf16(utf8)) {
    if (c == u'↵') {
      out += u"\r\n";
    } else if (c == u'·') {
      out += u' ';
    } else if (c == u'⇥') {
      out += u'\t';
    } else {
      out += c;
    }
  }
  return out;
}

// The inverse, for readable failure messages.
inline std::string show(std::u16string_view text) {
  std::u16string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      shown += u'↵';
      ++i;
    } else if (c == u'\r') {
      shown += u"<CR>";
    } else if (c == u'\n') {
      shown += u"<LF>";
    } else if (c == u' ') {
      shown += u'·';
    } else if (c == u'\t') {
      shown += u'⇥';
    } else {
      shown += c;
    }
  }
  return kel::utf8::from_utf16(shown);
}

}  // namespace kel::test
