#pragma once
// Bytes in a named charset to text (the UTF-16 text model). Characters outside Shift JIS are kept
// as they are; nothing becomes "?".
//
// Japanese charsets go through the project's own tables, so that the vendor characters of mail
// written on Windows survive: Shift_JIS and its aliases are read as CP932, ISO-2022-JP and its
// variants through the JIS conversion (NEC row 13 and the IBM rows included), EUC-JP as EUC-JP-MS.
// Other charsets go through iconv. A missing, unknown or plainly wrong charset (8-bit bytes
// labelled ASCII or ISO-2022-JP, invalid UTF-8) falls back to guess_Text.

#include <string>
#include <string_view>

namespace kel::mime {

// Initialises GMime once for the whole program (every entry point of this library calls it).
void ensure_GMime();

// The charset name in lower case without quotes and blanks, a "*language" suffix removed.
std::string normalize_Charset(std::string_view charset);

std::u16string decode_Charset(std::string_view bytes, std::string_view charset);

// Undeclared text: ISO-2022-JP when it holds JIS escapes, UTF-8 when valid; else Japanese first:
// Shift JIS or EUC-JP (the one that reads the bytes as more likely Japanese) when the detector
// (detect_Charset) names it, or when the bytes read cleanly so and hold kana, or read cleanly so
// and the detector has no answer; else the charset the detector names when every byte reads in
// it (Latin-1, Big5, GB18030...); else Shift JIS, which keeps every byte.
std::u16string guess_Text(std::string_view bytes);

bool is_Utf8(std::string_view bytes);

}  // namespace kel::mime
