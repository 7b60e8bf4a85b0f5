#include "jcode/mime_decoding.h"

#include <array>

#include "jcode/code_tables.h"
#include "jcode/cp932.h"
#include "jcode/jis_conversion.h"
#include "jcode/unit_search.h"

namespace kel {
namespace {

using jcode_detail::AsciiPatternFinder;
using jcode_detail::kNotFound;

constexpr char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::u16string_view kLowerPrefix = u"=?iso-2022-jp?B?";
constexpr std::u16string_view kUpperPrefix = u"=?ISO-2022-JP?B?";
constexpr std::u16string_view kSuffix = u"?=";
constexpr AsciiPatternFinder kLowerPrefixFinder(kLowerPrefix);
constexpr AsciiPatternFinder kUpperPrefixFinder(kUpperPrefix);
constexpr AsciiPatternFinder kSuffixFinder(kSuffix);

// 6-bit value of each 7-bit character; every other character counts as 0.
constexpr std::array<std::uint8_t, 128> make_value_table() {
  std::array<std::uint8_t, 128> t{};
  for (std::uint8_t v = 0; v < 64; ++v) t[kAlphabet[v]] = v;
  return t;
}
constexpr std::array<std::uint8_t, 128> kValue = make_value_table();

inline unsigned value_of(char16_t c) { return c < 128 ? kValue[c] : 0; }

// Code of a character as the encoder reads it: one byte.
inline unsigned byte_of(char16_t c) { return c < 0x80 ? c : jcode_detail::code_tables().low_byte[c]; }

}  // namespace

void append_Base64Decoded(std::u16string& out, std::u16string_view base64) {
  const std::size_t used = base64.size() / 4 * 4;
  const std::size_t base = out.size();
  out.resize(base + used / 4 * 3);
  char16_t* const begin = out.data() + base;
  char16_t* w = begin;
  const char16_t* s = base64.data();
  const char16_t* byte_char = jcode_detail::code_tables().byte_char;
  for (std::size_t i = 0; i < used; i += 4) {
    const unsigned d1 = value_of(s[i]);
    const unsigned d2 = value_of(s[i + 1]);
    const unsigned d3 = value_of(s[i + 2]);
    const unsigned d4 = value_of(s[i + 3]);
    const unsigned b0 = d1 * 4 + (d2 & 0x30) / 16;
    const unsigned b1 = (d2 & 0x0F) * 16 + (d3 & 0x3C) / 4;
    const unsigned b2 = (d3 & 0x03) * 64 + d4;
    // Zero bytes are dropped (the padding of the last group among them).
    // Written without branches; the buffer has room for all three.
    w[0] = byte_char[b0];
    w += b0 != 0;
    w[0] = byte_char[b1];
    w += b1 != 0;
    w[0] = byte_char[b2];
    w += b2 != 0;
  }
  out.resize(base + static_cast<std::size_t>(w - begin));
}

std::u16string decode_Base64(std::u16string_view base64) {
  std::u16string out;
  append_Base64Decoded(out, base64);
  return out;
}

char16_t Base64Encoder::next_char(std::u16string_view text, std::size_t length, std::size_t& position) {
  if (length < position) {  // the data is used up: pad to a whole group, then stop
    if ((position - 1) % 3 != 0) {
      ++position;
      return u'=';
    }
    base64Phase_ = 0;
    return 0;
  }
  // Positions are 1-based; a character outside the text counts as 0.
  const auto byte_at = [&](std::size_t pos) -> unsigned {
    return pos >= 1 && pos <= text.size() ? byte_of(text[pos - 1]) : 0;
  };
  const unsigned c0 = byte_at(position);
  const unsigned c1 = position < length ? byte_at(position + 1) : 0;
  unsigned value;
  switch (base64Phase_) {
    case 0:
      value = c0 / 4;
      base64Phase_ = 1;
      break;
    case 1:
      value = (c0 & 3) * 16 + c1 / 16;
      ++position;
      base64Phase_ = 2;
      break;
    case 2:
      value = (c0 & 15) * 4 + c1 / 64;
      ++position;
      base64Phase_ = 3;
      break;
    default:
      value = c0 & 63;
      ++position;
      base64Phase_ = 0;
      break;
  }
  return kAlphabet[value];
}

std::u16string Base64Encoder::next_Base64Char(std::u16string_view text, std::size_t length, std::size_t& position) {
  const char16_t c = next_char(text, length, position);
  return c == 0 ? std::u16string() : std::u16string(1, c);
}

std::u16string make_EncodedWord(std::u16string_view text) {
  const std::u16string jis = conv_SjisToJis(text);
  std::u16string out;
  out.reserve(kLowerPrefix.size() + (jis.size() + 2) / 3 * 4 + kSuffix.size());
  out.append(kLowerPrefix);
  // The characters next_Base64Char gives one by one, drawn in groups of eight until a group's
  // first call gives the end, are the standard Base64 of the bytes padded to a multiple of four;
  // they are written here three bytes at a time. (A fresh encoder ends at phase 0 too.)
  const std::size_t n = jis.size();
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const unsigned v = byte_of(jis[i]) << 16 | byte_of(jis[i + 1]) << 8 | byte_of(jis[i + 2]);
    const char16_t group[4] = {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63],
                               kAlphabet[v & 63]};
    out.append(group, 4);
  }
  if (n - i == 1) {
    const unsigned v = byte_of(jis[i]) << 16;
    const char16_t group[4] = {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], u'=', u'='};
    out.append(group, 4);
  } else if (n - i == 2) {
    const unsigned v = byte_of(jis[i]) << 16 | byte_of(jis[i + 1]) << 8;
    const char16_t group[4] = {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], u'='};
    out.append(group, 4);
  }
  out.append(kSuffix);
  return out;
}

std::u16string decode_EncodedWords(std::u16string_view text) {
  const std::size_t n = text.size();
  std::u16string out;
  out.reserve(n);
  std::u16string bytes;  // decoded payload, reused for every word
  std::size_t start = 0;
  // Next occurrence of each prefix at or after start. Each is searched again only once start has
  // passed it, so the text is searched once per prefix in all. Once the lower-case prefix is
  // missing from some start on, it is missing for every later start too.
  std::size_t next_lower = kLowerPrefixFinder.find(text, 0);
  std::size_t next_upper = kNotFound;
  bool upper_searched = false;
  // The next suffix and the next line end at or after a payload's start, searched again only once
  // a payload starts past them: linear in all, however many words lack their suffix.
  std::size_t next_suffix = 0, next_line_end = 0;
  bool suffix_searched = false;
  while (start < n) {
    if (next_lower != kNotFound && next_lower < start) next_lower = kLowerPrefixFinder.find(text, start);
    std::size_t word;
    if (next_lower != kNotFound) {
      word = next_lower;
    } else {
      if (!upper_searched || (next_upper != kNotFound && next_upper < start)) {
        next_upper = kUpperPrefixFinder.find(text, start);
        upper_searched = true;
      }
      word = next_upper;
    }
    if (word == kNotFound) break;
    const std::size_t payload_start = word + kLowerPrefix.size();
    if (!suffix_searched || (next_suffix != kNotFound && next_suffix < payload_start)) {
      next_suffix = kSuffixFinder.find(text, payload_start);
    }
    if (!suffix_searched || (next_line_end != kNotFound && next_line_end < payload_start)) {
      next_line_end = text.find_first_of(u"\r\n", payload_start);
    }
    suffix_searched = true;
    // A word ends on its own line: without "?=" before the line ends it is no word, and the text,
    // its prefix included, stays as it is.
    if (next_suffix == kNotFound || (next_line_end != kNotFound && next_line_end < next_suffix)) {
      out.append(text.substr(start, payload_start - start));
      start = payload_start;
      continue;
    }
    out.append(text.substr(start, word - start));
    bytes.clear();
    append_Base64Decoded(bytes, text.substr(payload_start, next_suffix - payload_start));
    append_JisToSjis(out, bytes);
    start = next_suffix + kSuffix.size();
  }
  if (start < n) out.append(text.substr(start));
  return out;
}

}  // namespace kel
