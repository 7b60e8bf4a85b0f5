#include "mime/charset_text.h"

#include <gmime/gmime.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>

#include "jcode/cp932.h"
#include "jcode/jis_conversion.h"
#include "jcode/utf8.h"
#include "mime/charset_detect.h"

namespace kel::mime {
namespace {

bool is_ascii(std::string_view bytes) {
  // The cast matters where char is signed: a byte such as 0xE3 would be negative there and pass
  // the test.
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool has_jis_escape(std::string_view bytes) {
  return bytes.find("\x1b$") != std::string_view::npos || bytes.find("\x1b(") != std::string_view::npos;
}

bool one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  // The comparison is exact, so names must come from normalize_Charset and the lists must stay in
  // lower case.
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool is_sjis_name(std::string_view n) {
  return one_of(n, {"shift_jis", "shift-jis", "sjis", "x-sjis", "cp932", "windows-31j", "ms932", "ms_kanji",
                    "csshiftjis", "x-ms-cp932", "shift_jisx0213", "x-sjis-docomo", "x-sjis-kddi", "x-sjis-softbank",
                    "shift_jis-docomo", "shift_jis-kddi", "shift_jis-softbank"});
}

// The prefix test also takes variants such as "iso-2022-jp-2", so the later "iso-2022" test in
// decode_Charset sees only the other languages' forms.
bool is_jis_name(std::string_view n) { return n.starts_with("iso-2022-jp") || one_of(n, {"csiso2022jp", "jis"}); }

bool is_euc_name(std::string_view n) {
  return one_of(n, {"euc-jp", "x-euc-jp", "eucjp", "euc_jp", "cseucpkdfmtjapanese", "euc-jp-ms", "ujis"});
}

bool is_utf8_name(std::string_view n) { return one_of(n, {"utf-8", "utf8", "x-utf-8", "unicode-1-1-utf-8"}); }

bool is_ascii_name(std::string_view n) { return one_of(n, {"us-ascii", "ascii", "ansi_x3.4-1968", "iso646-us"}); }

std::u16string from_jis(std::string_view bytes) {
  std::string sjis;
  // JIS is rewritten as Shift JIS bytes first, so both encodings end in the same CP932 decoder.
  append_JisToSjisBytes(sjis, bytes);
  return cp932::decode(sjis);
}

// Converts with iconv into UTF-8; bytes it cannot read become U+FFFD (counted in `bad`). nullopt
// when iconv does not know the charset.
std::optional<std::u16string> from_iconv(std::string_view bytes, const char* charset, std::size_t* bad = nullptr) {
  iconv_t cd = iconv_open("UTF-8", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  out.resize(bytes.size() * 3 + 16);
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* o = out.data();
  std::size_t o_left = out.size();
  while (in_left > 0) {
    if (iconv(cd, &in, &in_left, &o, &o_left) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      // Resizing may move the buffer, so the write position is kept as an offset and the pointer
      // is rebuilt from it. The input position is untouched and the conversion resumes where it
      // stopped.
      const std::size_t used = static_cast<std::size_t>(o - out.data());
      out.resize(out.size() * 2);
      o = out.data() + used;
      o_left = out.size() - used;
    } else {  // EILSEQ or EINVAL: one unreadable byte
      if (bad) ++*bad;
      if (o_left < 3) {
        const std::size_t used = static_cast<std::size_t>(o - out.data());
        out.resize(out.size() * 2);
        o = out.data() + used;
        o_left = out.size() - used;
      }
      *o++ = '\xEF';
      *o++ = '\xBF';
      *o++ = '\xBD';
      // Three bytes were written, the length of U+FFFD in UTF-8. One input byte is then skipped,
      // so each pass shortens the input and the loop ends.
      o_left -= 3;
      ++in;
      --in_left;
      // Puts the converter back in its initial shift state, so a broken sequence does not affect
      // the bytes after it.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  out.resize(static_cast<std::size_t>(o - out.data()));
  return utf8::to_utf16(out);
}

// How the bytes read as one Japanese charset: whether every 8-bit byte is part of a well-formed
// character, how many characters are kana (which running Japanese text always has, and Chinese,
// Korean and Western text read this way almost never) and how many are common kanji.
struct JapaneseReading {
  bool clean = true;
  long kana = 0;
  long kanji = 0;
  long likelihood() const { return clean ? kana + kanji : -1; }
};

JapaneseReading read_as_sjis(std::string_view b) {
  JapaneseReading r;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const auto c = static_cast<unsigned char>(b[i]);
    if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) continue;
    if (!cp932::is_lead_byte(c) || i + 1 >= b.size() || !cp932::is_trail_byte(static_cast<unsigned char>(b[i + 1])))
      return JapaneseReading{false, 0, 0};
    const auto t = static_cast<unsigned char>(b[i + 1]);
    if ((c == 0x82 && t >= 0x9F && t <= 0xF1) || (c == 0x83 && t >= 0x40 && t <= 0x96))
      ++r.kana;
    else if (c >= 0x88 && c <= 0x9F)
      ++r.kanji;
    ++i;
  }
  return r;
}

JapaneseReading read_as_euc(std::string_view b) {
  JapaneseReading r;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const auto c = static_cast<unsigned char>(b[i]);
    if (c < 0x80) continue;
    std::size_t need = c == 0x8F ? 2 : 1;
    if (!(c == 0x8E || c == 0x8F || (c >= 0xA1 && c <= 0xFE)) || i + need >= b.size())
      return JapaneseReading{false, 0, 0};
    for (std::size_t k = 1; k <= need; ++k) {
      const auto t = static_cast<unsigned char>(b[i + k]);
      if (t < 0xA1 || t > 0xFE) return JapaneseReading{false, 0, 0};
    }
    if (c == 0xA4 || c == 0xA5)
      ++r.kana;
    else if (c >= 0xB0 && c <= 0xCF)
      ++r.kanji;
    i += need;
  }
  return r;
}

std::optional<std::u16string> from_euc(std::string_view bytes) { return from_iconv(bytes, "EUC-JP-MS"); }

// The text in a charset the detector named, when every byte reads.
std::optional<std::u16string> from_detected(std::string_view bytes, const std::string& charset) {
  if (charset == "SHIFT_JIS") return read_as_sjis(bytes).clean ? std::optional(cp932::decode(bytes)) : std::nullopt;
  if (charset == "EUC-JP") return read_as_euc(bytes).clean ? from_euc(bytes) : std::nullopt;
  if (charset == "ISO-2022-JP") return std::nullopt;  // 7-bit: never reaches the detector
  std::size_t bad = 0;
  auto text = from_iconv(bytes, charset.c_str(), &bad);
  return text && bad == 0 ? text : std::nullopt;
}

}  // namespace

void ensure_GMime() {
  static std::once_flag once;
  // Threads arriving during the first call wait until initialisation is done.
  std::call_once(once, [] { g_mime_init(); });
}

std::string normalize_Charset(std::string_view charset) {
  std::string n;
  for (char c : charset) {
    if (c == '"' || c == '\'' || c == ' ' || c == '\t') continue;
    n.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  }
  // RFC 2231 language suffix: "ISO-2022-JP*ja" becomes "iso-2022-jp".
  if (const auto star = n.find('*'); star != std::string::npos) n.erase(star);
  return n;
}

bool is_Utf8(std::string_view b) {
  std::size_t i = 0;
  while (i < b.size()) {
    const auto c = static_cast<unsigned char>(b[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = 0;
    std::uint32_t cp = 0;
    // 0xC0 and 0xC1 could only start overlong forms, so two-byte leads begin at 0xC2. C3 A9 gives
    // 3, then (3 << 6) | 0x29 = 0xE9.
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n >= b.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto t = static_cast<unsigned char>(b[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    // Refuses what the lead byte alone cannot: overlong forms (E0 80 80), surrogates (ED A0 80)
    // and values past U+10FFFF (F4 90 80 80).
    if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += n + 1;
  }
  return true;
}

std::u16string guess_Text(std::string_view bytes) {
  if (is_ascii(bytes)) return has_jis_escape(bytes) ? from_jis(bytes) : cp932::decode(bytes);
  if (is_Utf8(bytes)) return utf8::to_utf16(bytes);
  const JapaneseReading sjis = read_as_sjis(bytes);
  const JapaneseReading euc = read_as_euc(bytes);
  const bool euc_first = euc.likelihood() > sjis.likelihood();
  const JapaneseReading& japanese = euc_first ? euc : sjis;
  auto read_japanese = [&]() -> std::u16string {
    if (euc_first) {
      if (auto text = from_euc(bytes)) return *text;
    }
    return cp932::decode(bytes);
  };
  const std::string detected = detect_Charset(bytes);
  if (is_JapaneseCharset(detected)) {
    if (auto text = from_detected(bytes, detected)) return *text;
  }
  // Japanese first: text that reads cleanly as Japanese with kana in it stays Japanese whatever
  // the detector says, and so does any clean Japanese reading the detector has no answer against.
  // Text without kana is taken in the charset the detector names, when every byte reads there.
  if (japanese.clean && (japanese.kana > 0 || detected.empty())) return read_japanese();
  if (!detected.empty()) {
    if (auto text = from_detected(bytes, detected)) return *text;
  }
  // Nothing fits better: Shift JIS (or EUC-JP when it reads), which keeps every byte.
  return read_japanese();
}

std::u16string decode_Charset(std::string_view bytes, std::string_view charset) {
  const std::string n = normalize_Charset(charset);
  if (n.empty() || is_ascii_name(n)) return guess_Text(bytes);
  if (is_utf8_name(n)) return is_Utf8(bytes) ? utf8::to_utf16(bytes) : guess_Text(bytes);
  if (is_sjis_name(n)) return cp932::decode(bytes);
  // ISO-2022-JP is a 7-bit encoding, so a byte from 0x80 up shows that the label is wrong.
  if (is_jis_name(n)) return is_ascii(bytes) ? from_jis(bytes) : guess_Text(bytes);
  if (is_euc_name(n)) {
    if (auto text = from_iconv(bytes, "EUC-JP-MS")) return *text;
    return guess_Text(bytes);
  }
  // Charsets that write other characters with ASCII bytes need iconv even for 7-bit text.
  const bool ascii_escapes = n.find("utf-7") != std::string::npos || n.starts_with("utf-16") ||
                             n.starts_with("utf-32") || n.starts_with("ucs") || n.starts_with("iso-2022") ||
                             n.starts_with("hz");
  if (!ascii_escapes && is_ascii(bytes)) return cp932::decode(bytes);
  ensure_GMime();
  const char* iconv_name = n.find("utf-7") != std::string::npos ? "UTF-7" : g_mime_charset_iconv_name(n.c_str());
  // Counts replaced bytes. A count above zero alone does not reject the result: unless the bytes
  // are valid UTF-8, the text is kept with its U+FFFD marks.
  std::size_t bad = 0;
  auto text = from_iconv(bytes, iconv_name, &bad);
  // Text the label does not fit (UTF-8 labelled EUC-KR, say) is guessed instead.
  if (!text || (bad > 0 && is_Utf8(bytes))) return guess_Text(bytes);
  return *text;
}

}  // namespace kel::mime
