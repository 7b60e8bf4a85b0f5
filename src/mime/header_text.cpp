#include "mime/header_text.h"

#include <algorithm>
#include <optional>

#include "mime/charset_text.h"

namespace kel::mime {
namespace {

struct EncodedWord {
  std::size_t end = 0;  // index after "?="
  std::string_view charset;
  std::string bytes;  // decoded payload
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Base64 payload; characters outside the alphabet (and padding) are skipped.
std::string decode_b(std::string_view text) {
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const int v = base64_value(c);
    if (v < 0) continue;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

// Q payload: "_" is a space, "=XX" a byte; a "=" not followed by two hex digits stays.
std::string decode_q(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_') {
      out.push_back(' ');
    } else if (c == '=' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The encoded word starting at `at` ("=?"), or nullopt. The text part holds no line break and no "?".
// Words longer than kMaxWord are not words (this keeps the scan of a long header linear).
constexpr std::size_t kMaxWord = 2048;

std::optional<EncodedWord> read_word(std::string_view s, std::size_t at) {
  s = s.substr(0, std::min(s.size(), at + kMaxWord));
  const std::size_t cs_end = s.find('?', at + 2);
  if (cs_end == std::string_view::npos || cs_end == at + 2 || cs_end + 2 >= s.size() || s[cs_end + 2] != '?')
    return std::nullopt;
  const char enc = s[cs_end + 1];
  const std::size_t text_start = cs_end + 3;
  const std::size_t close = s.find("?=", text_start);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view charset = s.substr(at + 2, cs_end - at - 2);
  for (char c : charset)
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=') return std::nullopt;
  const std::string_view text = s.substr(text_start, close - text_start);
  for (char c : text)
    if (c == '\r' || c == '\n') return std::nullopt;
  EncodedWord w;
  w.end = close + 2;
  w.charset = charset;
  if (enc == 'B' || enc == 'b') {
    w.bytes = decode_b(text);
  } else if (enc == 'Q' || enc == 'q') {
    w.bytes = decode_q(text);
  } else {
    return std::nullopt;
  }
  return w;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Folding removed: CR and LF deleted (the blank that follows stays).
std::string unfold(std::string_view raw) {
  std::string s;
  s.reserve(raw.size());
  for (char c : raw)
    if (c != '\r' && c != '\n') s.push_back(c);
  return s;
}

}  // namespace

std::u16string decode_HeaderText(std::string_view raw, std::string_view raw_charset) {
  const std::string s = unfold(raw);
  std::u16string out;
  std::string plain;    // raw text waiting to be read
  std::string pending;  // decoded bytes of adjacent words of one charset
  std::string pending_charset;
  auto flush_plain = [&] {
    if (!plain.empty()) {
      out += raw_charset.empty() || is_Utf8(plain) ? guess_Text(plain) : decode_Charset(plain, raw_charset);
    }
    plain.clear();
  };
  auto flush_words = [&] {
    if (!pending_charset.empty() || !pending.empty()) out += decode_Charset(pending, pending_charset);
    pending.clear();
    pending_charset.clear();
  };
  std::size_t i = 0;
  bool after_word = false;
  while (i < s.size()) {
    if (s[i] == '=' && i + 1 < s.size() && s[i + 1] == '?') {
      if (auto w = read_word(s, i)) {
        const std::string charset = normalize_Charset(w->charset);
        // Blanks between two encoded words vanish.
        if (after_word && !plain.empty() && plain.find_first_not_of(" \t") == std::string::npos) {
          plain.clear();
        }
        if (!plain.empty() || charset != pending_charset) {
          flush_words();
          flush_plain();
        }
        pending_charset = charset.empty() ? std::string("us-ascii") : charset;
        pending += w->bytes;
        i = w->end;
        after_word = true;
        continue;
      }
    }
    if (after_word && !is_blank(s[i])) {
      flush_words();
      flush_plain();
      after_word = false;
    }
    plain.push_back(s[i]);
    ++i;
  }
  flush_words();
  flush_plain();
  return out;
}

}  // namespace kel::mime
