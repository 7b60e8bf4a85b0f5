#pragma once
// Which alternative of a multipart/alternative a mail reader shows: the plain text, unless it
// falls short of the HTML's text. It never does when the HTML shows no text; else it falls short
// when
//  - it is a stub: empty (white space only), or a short line telling the reader to see the HTML
//    (at most kStubLength characters that name "HTML", in any letter case), or
//  - it is much shorter: with runs of white space made one blank and the ends trimmed, it has
//    fewer than half the characters of the HTML's text measured the same way.
// Then the HTML's text is the body.

#include <cstddef>
#include <string_view>

namespace kel::mime {

inline constexpr std::size_t kStubLength = 200;

// The length of a text with runs of white space (also U+3000 and U+00A0) made one blank and the
// ends trimmed, in characters (a surrogate pair is one).
std::size_t collapsed_Length(std::u16string_view text);

bool is_StubPlainText(std::u16string_view plain);

bool plain_FallsShort(std::u16string_view plain, std::u16string_view html_text);

}  // namespace kel::mime
