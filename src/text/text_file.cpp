/*
 * Converts between file bytes and UTF-16 text. Reading tries strict UTF-8 first and falls back to
 * CP932; writing unifies the line ends in UTF-16 and then encodes. fits_ShiftJis tells beforehand
 * whether the CP932 form can hold a text.
 */
#include "text/text_file.h"

#include "jcode/cp932.h"
#include "jcode/utf8.h"

namespace kel {

bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;   // no overlong forms
      if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      // A smaller second byte would encode a value below U+10000, which fits in three bytes.
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    // Rejects a sequence cut off by the end and keeps the reads below inside the buffer: E3 81 as
    // the last two bytes needs a third, so i + 3 > n.
    if (i + length > n) return false;
    if (p[i + 1] < low || p[i + 1] > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

std::u16string decode_TextFile(std::string_view bytes, TextFileCode* code) {
  // Plain ASCII and empty input pass too, so they are reported as Utf8Lf whatever their line ends
  // are.
  if (is_valid_utf8(bytes)) {
    if (code != nullptr) *code = TextFileCode::Utf8Lf;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return utf8::to_utf16(bytes);
  }
  if (code != nullptr) *code = TextFileCode::ShiftJisCrLf;
  return cp932::decode(bytes);
}

std::u16string to_crlf(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      out += u"\r\n";
      // Takes the LF together with its CR; otherwise the next round would add a second break.
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (c == u'\n') {
      out += u"\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string encode_TextFile(std::u16string_view text, TextFileCode code) {
  const std::u16string_view line_end = code == TextFileCode::Utf8Lf ? u"\n" : u"\r\n";
  std::u16string lines;
  lines.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      lines += line_end;
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (c == u'\n') {
      lines += line_end;
    } else {
      lines.push_back(c);
    }
  }
  return code == TextFileCode::Utf8Lf ? utf8::from_utf16(lines) : cp932::encode(lines);
}

}  // namespace kel

namespace kel {

bool fits_ShiftJis(std::u16string_view text) {
  for (char16_t c : text) {
    // A code of 0x3F for anything but "?" itself marks a character without a Shift JIS code, so a
    // real question mark must be exempt.
    if (c != u'?' && cp932::code_of(c) == 0x3F) return false;
  }
  return true;
}

}  // namespace kel
