/*
 * Converts 7-bit JIS text and Base64 encoded words to characters with free functions that share no
 * state. decode_words finds each word, base64_decode turns its content into one character per
 * byte, and jis_to_sjis cuts that at the escape sequences, passing each stretch to jis_run or
 * kana_run. Soft line breaks ("=" before CR LF) may fall inside an escape or a kanji pair, so
 * read_escape and jis_run step over them.
 */
#pragma once
// Straightforward versions of the conversions for the fuzz targets to compare against: written
// step by step with 1-based positions, a pending string and searches from the current position,
// without the fast paths (lookup tables, cached search positions, output buffers written in place).
// Slow on long texts; the targets use them only on short inputs.

#include <string>
#include <string_view>

#include "jcode/cp932.h"
#include "jcode/jis_conversion.h"

namespace kel::reference {

inline bool has(std::u16string_view t, std::size_t p) { return p >= 1 && p <= t.size(); }
// The caller must have checked has(t, p) first, since nothing here guards the index.
inline char16_t at(std::u16string_view t, std::size_t p) { return t[p - 1]; }
inline std::u16string mid(std::u16string_view t, std::size_t p, std::size_t n) {
  // Without this test, position 0 would wrap around in p - 1, and substr would throw far past the
  // end.
  if (p < 1 || p > t.size()) return {};
  return std::u16string(t.substr(p - 1, n));
}

inline std::u16string jis_run(std::u16string_view t) {
  std::u16string out;
  const std::size_t n = t.size();
  if (n == 0) return out;
  std::size_t p = 1;
  for (;;) {
    bool first_ok = has(t, p), second_ok = has(t, p + 1);
    char16_t first = first_ok ? at(t, p) : 0, second = second_ok ? at(t, p + 1) : 0;
    if (first_ok && first == u'=') {
      if (mid(t, p, 3) == u"=\r\n") {
        first_ok = has(t, p + 3);
        first = first_ok ? at(t, p + 3) : 0;
        p += 3;
      } else if (mid(t, p, 3) == u"=3D") {
        // Moves p onto the "D" while first stays "=", so p + 1 below is the pair's second byte.
        p += 2;
      }
      second_ok = has(t, p + 1);
      second = second_ok ? at(t, p + 1) : 0;
    } else if (second_ok && second == u'=') {
      if (mid(t, p + 1, 3) == u"=\r\n") {
        second_ok = has(t, p + 4);
        second = second_ok ? at(t, p + 4) : 0;
        // The break sits between the two halves: these 3 and the 2 added after conversion cover
        // all five characters.
        p += 3;
      } else if (mid(t, p + 1, 3) == u"=3D") {
        p += 2;
      }
    }
    if (first_ok && first == u'\r') {
      // The character after the CR is consumed with it and not written.
      out.push_back(u'\r');
      p += 2;
    } else if (first_ok) {
      const int j1 = cp932::low_byte(first);
      const int j2 = second_ok ? cp932::low_byte(second) : 0;
      // Two JIS rows share one lead byte, and the negative case rounds down too. For 0x24 0x22:
      // (36 - 33) / 2 + 129 = 130, the odd offset gives 34 + 126 = 160, so the code is 0x82A0.
      int s1 = (j1 - 33 >= 0 ? (j1 - 33) / 2 : -((33 - j1 + 1) / 2)) + 129;
      if (s1 > 159) s1 += 64;
      int s2;
      if ((j1 - 33) % 2 != 0) {
        s2 = j2 + 126;
      } else {
        // Adding 32 above 95 skips 0x7F, which is no Shift JIS trail byte.
        s2 = j2 > 95 ? j2 + 32 : j2 + 31;
      }
      if (s1 > 252) {
        cp932::append_code(out, 0x8196);
      } else {
        cp932::append_code(out, static_cast<std::uint16_t>(s1 * 256 + s2));
      }
      p += 2;
    }
    if (p < n) continue;
    // A single character left after the last pair is copied unconverted.
    if (p == n) out.push_back(at(t, n));
    break;
  }
  return out;
}

// Maps 33-95 to the half-width kana bytes 161-223 (49 becomes 177) and drops everything else, line
// ends included.
inline std::u16string kana_run(std::u16string_view t) {
  std::u16string out;
  for (char16_t c : t) {
    const int b = cp932::low_byte(c);
    if (b >= 33 && b <= 95) out.push_back(cp932::char_of_byte(static_cast<std::uint8_t>(b + 128)));
  }
  return out;
}

// Steps over at most one soft line break before each character. The result is shorter than count
// at the end of the text, and skipped lets the caller advance past the breaks too.
inline EscapeChars read_escape(std::u16string_view t, std::size_t position, std::size_t count) {
  EscapeChars r;
  std::size_t a = position;
  for (std::size_t k = 0; k < count; ++k, ++a) {
    if (has(t, a) && at(t, a) == u'=' && mid(t, a + 1, 2) == u"\r\n") {
      r.skipped += 3;
      a += 3;
    }
    if (has(t, a)) r.chars.push_back(at(t, a));
  }
  return r;
}

// Returns 1 for kanji, 2 for roman, 3 for kana and -1 for no escape; "=1B" is the quoted-printable
// spelling of ESC.
inline int mode_of(const std::u16string& seq) {
  if (seq == u"\x1B(I" || seq == u"=1B(I") return 3;
  if (seq == u"\x1B$B" || seq == u"=1B$B" || seq == u"\x1B$@" || seq == u"=1B$@") return 1;
  if (seq == u"\x1B(J" || seq == u"=1B(J" || seq == u"\x1B(B" || seq == u"=1B(B") return 2;
  return -1;
}

inline std::u16string jis_to_sjis(std::u16string_view t) {
  const std::size_t n = t.size();
  int mode = 0;
  std::u16string pending, out;
  std::size_t p = 1;
  while (p <= n) {
    const std::size_t e0 = t.find(u'\x1B', p - 1), q0 = t.find(u'=', p - 1);
    const std::size_t e = e0 == std::u16string_view::npos ? 0 : e0 + 1;
    const std::size_t q = q0 == std::u16string_view::npos ? 0 : q0 + 1;
    int new_mode = -1;
    if (e != 0 && (q == 0 || e < q)) {
      pending += t.substr(p - 1, e - p);
      const EscapeChars r = read_escape(t, e, 3);
      new_mode = r.chars[0] == u'\x1B' ? mode_of(r.chars) : -1;
      if (new_mode >= 0) {
        p = e + r.skipped + 3;
      } else {
        pending.push_back(u'\x1B');
        p = e + 1;
      }
    } else if (q != 0) {
      pending += t.substr(p - 1, q - p);
      const EscapeChars r = read_escape(t, q, 5);
      new_mode = r.chars.size() == 5 && r.chars[0] == u'=' ? mode_of(r.chars) : -1;
      if (new_mode >= 0) {
        p = q + r.skipped + 5;
      } else {
        // Only the "=" is passed, so a soft break or "=3D" stays in pending for jis_run to
        // resolve.
        pending.push_back(u'=');
        p = q + 1;
      }
    } else {
      pending += t.substr(p - 1);
      p = n + 1;
    }
    if (new_mode >= 0) {
      // The stretch before the escape belongs to the old mode, so it must be converted before mode
      // changes.
      out += mode == 1 ? jis_run(pending) : mode == 3 ? kana_run(pending) : pending;
      pending.clear();
      mode = new_mode;
    }
  }
  // Text after the last escape is added as it stands, whatever the mode.
  return out + pending;
}

// Characters outside the alphabet, "=" included, count as 0, and an incomplete last group is
// ignored. "QQ==" gives 65, 0, 0, and as zero bytes are dropped, the result is "A".
inline std::u16string base64_decode(std::u16string_view t) {
  static const std::u16string alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::u16string out;
  for (std::size_t i = 0; i + 4 <= t.size(); i += 4) {
    int d[4];
    for (int k = 0; k < 4; ++k) {
      const std::size_t v = alphabet.find(t[i + k]);
      d[k] = v == std::u16string::npos ? 0 : static_cast<int>(v);
    }
    const int b[3] = {d[0] * 4 + (d[1] & 0x30) / 16, (d[1] & 0x0F) * 16 + (d[2] & 0x3C) / 4, (d[2] & 0x03) * 64 + d[3]};
    for (int v : b) {
      if (v != 0) out.push_back(cp932::char_of_byte(static_cast<std::uint8_t>(v)));
    }
  }
  return out;
}

inline std::u16string decode_words(std::u16string_view t) {
  const std::u16string_view lower = u"=?iso-2022-jp?B?", upper = u"=?ISO-2022-JP?B?";
  std::u16string out;
  std::size_t start = 0;
  while (start < t.size()) {
    std::size_t w = t.find(lower, start);
    // Upper case is tried only when no lower-case marker remains, so an upper-case word ahead of a
    // lower-case one is copied undecoded.
    if (w == std::u16string_view::npos) w = t.find(upper, start);
    if (w == std::u16string_view::npos) {
      out += t.substr(start);
      break;
    }
    const std::size_t s = t.find(u"?=", w + 16);
    const std::size_t line_end = t.find_first_of(u"\r\n", w + 16);
    // With no line end, line_end is npos, which is never below s.
    if (s == std::u16string_view::npos || line_end < s) {  // no "?=" on the word's line: no word
      out += t.substr(start, w + 16 - start);
      start = w + 16;
      continue;
    }
    out += t.substr(start, w - start);
    out += jis_to_sjis(base64_decode(t.substr(w + 16, s - (w + 16))));
    start = s + 2;
  }
  return out;
}

}  // namespace kel::reference
