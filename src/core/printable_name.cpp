/*
 * Copies a name from left to right into a new string, replacing what a terminal might act on with
 * backslash escapes. The UTF-8 overload has utf8_sequence measure and decode the next character,
 * while the UTF-16 one pairs surrogates itself. Both share is_control and append_escape, so they
 * agree on which control characters are escaped and how.
 */
#include "core/printable_name.h"

#include <cstdint>

namespace kel {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Writes the lowest `digits` hex digits of `value`, highest first: 0x1B with 2 digits is shifted
// by 4, then by 0, giving 1 and B.
template <typename String>
void append_escape(String& out, char prefix, std::uint32_t value, int digits) {
  out.push_back('\\');
  out.push_back(prefix);
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHex[(value >> shift) & 0xF]);
}

bool is_control(std::uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Length of the valid UTF-8 sequence at `at` with its code point, or 0 when there is none.
std::size_t utf8_sequence(std::string_view s, std::size_t at, std::uint32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(at);
  std::size_t length = 0;
  std::uint32_t min = 0;
  if (b0 < 0x80) {
    code = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    length = 2, code = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, code = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, code = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the name is invalid; testing this first keeps the loop inside
  // the text.
  if (at + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Refuses overlong forms, surrogates and values beyond Unicode: C0 AF decodes to 0x2F, below the
  // two-byte minimum 0x80.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string printable_Name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    std::uint32_t code = 0;
    const std::size_t length = utf8_sequence(name, i, code);
    if (length == 0 || is_control(code)) {
      // A control written in two bytes (C1) is shown by its code point, a stray byte by itself.
      append_escape(out, 'x', length == 0 ? static_cast<unsigned char>(name[i]) : code, 2);
      // Only the bad byte is skipped, so a valid character right behind it is still decoded.
      i += length == 0 ? 1 : length;
      continue;
    }
    if (code == '\\') out.push_back('\\');
    out.append(name, i, length);
    i += length;
  }
  return out;
}

std::u16string printable_Name(std::u16string_view name) {
  std::u16string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
      out.push_back(c);
      out.push_back(name[++i]);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      append_escape(out, 'u', c, 4);
    } else if (is_control(c)) {
      append_escape(out, 'x', c, 2);
    } else {
      if (c == u'\\') out.push_back(u'\\');
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace kel
