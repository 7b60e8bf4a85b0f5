#pragma once
// Deterministic sample inputs for the jcode benchmarks and bench/compare_jcode.sh, as bytes:
//  - ISO-2022-JP mail bodies (JIS X 0208 kanji, hiragana, katakana and punctuation in kanji runs
//    between ESC $ B and ESC ( B, ASCII words, numbers, URLs with "=", quoted lines, CR LF);
//  - header lines with ISO-2022-JP encoded words (both prefixes, folded lines, plain headers);
//  - the adversarial inputs: only "=", only ESC, "=" CR LF everywhere, one line without a break.
// Every generated mail body is valid ISO-2022-JP that glibc iconv and nkf convert.

#include <cstdint>
#include <string>
#include <string_view>

namespace kel::bench {

// Small fixed generator (splitmix64), so the samples are the same everywhere.
class SampleRandom {
 public:
  explicit SampleRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }

 private:
  std::uint64_t state_;
};

// One JIS X 0208 character of Japanese prose, as its two 7-bit bytes.
inline void append_jis_char(std::string& out, SampleRandom& rng) {
  int row;
  int cell;
  const std::size_t kind = rng.below(100);
  if (kind < 45) {  // hiragana
    row = 0x24, cell = 0x21 + static_cast<int>(rng.below(83));
  } else if (kind < 80) {  // kanji of level 1
    row = 0x30 + static_cast<int>(rng.below(0x1F)), cell = 0x21 + static_cast<int>(rng.below(94));
  } else if (kind < 93) {  // katakana
    row = 0x25, cell = 0x21 + static_cast<int>(rng.below(86));
  } else {  // 、。「」ー・
    static const char kPunctuation[][2] = {{0x21, 0x22}, {0x21, 0x23}, {0x21, 0x56},
                                           {0x21, 0x57}, {0x21, 0x3C}, {0x21, 0x26}};
    const auto& p = kPunctuation[rng.below(6)];
    row = p[0], cell = p[1];
  }
  // No byte "=" (0x3D): a kanji run reads "=" followed by "3D" as quoted-printable, unlike other
  // ISO-2022-JP decoders, and the sample is meant to convert the same everywhere.
  if (row == 0x3D) row = 0x3E;
  if (cell == 0x3D) cell = 0x3E;
  out.push_back(static_cast<char>(row));
  out.push_back(static_cast<char>(cell));
}

// ISO-2022-JP mail bodies of about `bytes` bytes (whole lines; ends with CR LF in ASCII mode).
inline std::string jis_mail_bodies(std::size_t bytes, std::uint64_t seed = 1) {
  static const std::string_view kWords[] = {"PDF", "OK",  "version 2.1", "meeting", "10:30",  "2024/06/11",
                                            "Re:", "FYI", "No.123",      "Tokyo",   "server", "backup"};
  static const std::string_view kUrls[] = {"http://www.example.co.jp/news/index.html",
                                           "https://example.jp/a/b?id=42&lang=ja", "mailto:info@example.jp"};
  SampleRandom rng(seed);
  std::string out;
  out.reserve(bytes + 256);
  while (out.size() < bytes) {
    const std::size_t line_start = out.size();
    if (rng.chance(10)) {
      out += "\r\n";  // blank line between paragraphs
      continue;
    }
    if (rng.chance(8)) out += "> ";
    const std::size_t width = 30 + rng.below(47);
    while (out.size() - line_start < width) {
      if (rng.chance(72)) {
        out += rng.chance(3) ? "\x1B$@" : "\x1B$B";
        const std::size_t run = 2 + rng.below(14);
        for (std::size_t k = 0; k < run; ++k) append_jis_char(out, rng);
        out += rng.chance(5) ? "\x1B(J" : "\x1B(B";
      } else if (rng.chance(4)) {
        out += kUrls[rng.below(3)];
      } else {
        out += kWords[rng.below(12)];
      }
      if (rng.chance(30)) out += ' ';
    }
    out += "\r\n";
  }
  return out;
}

// Standard Base64 of bytes.
inline std::string base64_of(std::string_view bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(v >> s) & 63]);
  }
  if (bytes.size() - i == 1) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
  } else if (bytes.size() - i == 2) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
  }
  return out;
}

// Mail header lines of about `bytes` bytes: subjects and senders as encoded words (folded when
// long), plain ASCII headers between them.
inline std::string header_lines(std::size_t bytes, std::uint64_t seed = 2) {
  static const std::string_view kPlain[] = {
      "Date: Tue, 11 Jun 2024 10:30:00 +0900\r\n", "Message-ID: <20240611103000.12345@mail.example.jp>\r\n",
      "MIME-Version: 1.0\r\n", "Content-Type: text/plain; charset=ISO-2022-JP\r\n",
      "Content-Transfer-Encoding: 7bit\r\n"};
  SampleRandom rng(seed);
  std::string out;
  out.reserve(bytes + 512);
  std::string jis;
  while (out.size() < bytes) {
    out += kPlain[rng.below(5)];
    const bool subject = rng.chance(60);
    out += subject ? "Subject: " : "From: ";
    if (subject && rng.chance(20)) out += "Re: ";
    const std::size_t words = subject ? 1 + rng.below(3) : 1;
    const char* prefix = rng.chance(50) ? "=?ISO-2022-JP?B?" : "=?iso-2022-jp?B?";
    for (std::size_t w = 0; w < words; ++w) {
      jis = "\x1B$B";
      const std::size_t chars = 4 + rng.below(12);
      for (std::size_t k = 0; k < chars; ++k) append_jis_char(jis, rng);
      jis += "\x1B(B";
      if (w > 0) out += "\r\n ";
      out += prefix;
      out += base64_of(jis);
      out += "?=";
    }
    out += subject ? "\r\n" : " <user@example.jp>\r\n";
  }
  return out;
}

// `bytes` bytes of one repeated pattern.
inline std::string repeated(std::string_view pattern, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + pattern.size());
  while (out.size() < bytes) out += pattern;
  out.resize(bytes);
  return out;
}

// Mail bodies with every line break taken out: one line without a break.
inline std::string one_line(std::size_t bytes) {
  std::string text = jis_mail_bodies(bytes + bytes / 8, 3);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  out.resize(bytes);
  return out;
}

}  // namespace kel::bench
