#include "jcode/jis_conversion.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "jcode/code_tables.h"
#include "jcode/cp932.h"
#include "jcode/unit_search.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kel {
namespace {

using jcode_detail::code_tables;
using jcode_detail::CodeTables;
using jcode_detail::find_either_unit;
using jcode_detail::kNotFound;

constexpr char16_t kEsc = 0x1B;
constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';
constexpr std::uint16_t kSubstituteCode = 0x8196;  // "＊"

// The conversions below are written once for two kinds of text, told apart by the unit type T:
//  - char16_t: the project's characters (any text); the output is characters;
//  - char: the bytes of 7-bit text, each byte its own character (the caller makes sure that no
//    byte is above 0x7F); the output is the Shift JIS bytes of the resulting characters.
// Both give the same result for 7-bit text, so ISO-2022-JP files can be converted without the
// detour through characters.
template <typename T>
constexpr bool kWide = std::is_same_v<T, char16_t>;

// The value of a unit: a character, or a byte read as unsigned.
template <typename T>
inline unsigned unit_value(T c) {
  if constexpr (kWide<T>) {
    return c;
  } else {
    return static_cast<unsigned char>(c);
  }
}

// The low byte of a character's Shift JIS code (characters below 0x80 are their own code).
template <typename T>
inline unsigned low_byte_of(const CodeTables* t, T c) {
  if constexpr (kWide<T>) {
    return c < 0x80 ? c : t->low_byte[c];
  } else {
    return static_cast<unsigned char>(c);
  }
}

// The code tables, which only characters need: byte text goes without them (null).
template <typename T>
const CodeTables* tables_for() {
  if constexpr (kWide<T>) {
    return &code_tables();
  } else {
    return nullptr;
  }
}

// The Shift JIS code that a JIS X 0208 pair (j1, j2) becomes, or kSubstituteCode when the lead
// byte would lie above 0xFC. The arithmetic is applied without a range check, so the trail may
// carry into the lead (j2 above 0x81); the result always fits in 16 bits.
inline std::uint16_t sjis_code_of_pair(int j1, int j2) {
  const int d = j1 - 33;
  int s1 = (d >> 1) + 129;  // arithmetic shift: division rounded downwards, also below zero
  if (s1 > 159) s1 += 64;
  if (s1 > 252) return kSubstituteCode;
  int s2;
  if (d % 2 != 0) {
    s2 = j2 + 126;
  } else {
    s2 = j2 > 95 ? j2 + 32 : j2 + 31;
  }
  return static_cast<std::uint16_t>(s1 * 256 + s2);
}

// Room left after the output of conv_JisToSjis for the blocks that the byte loops store whole.
constexpr std::size_t kSlack = 16;

// The units a pair of bytes becomes, computed once per table: the kanji-run loop is the hot path
// of mail import. `units` holds one character, or two when the code is not a CP932 pair (for byte
// text: the two bytes of the character's code); `count` says how many; `flags` marks the 7-bit
// pairs that need a closer look.
constexpr std::uint16_t kHasEquals = 1;  // a quoted-printable artefact may start here
constexpr std::uint16_t kCrFirst = 2;    // a CR as first byte: written alone, the next byte dropped
constexpr std::uint16_t kHasEsc = 4;     // may end the run (only while the run's end is unknown)

template <typename T>
struct PairUnits {
  T units[2];
  std::uint16_t count;
  std::uint16_t flags;
};

// The table for all pairs of bytes below kBytes, indexed j1 * kBytes + j2.
template <typename T, int kBytes>
const std::array<PairUnits<T>, kBytes * kBytes>& pair_table() {
  static const auto* table = [] {
    auto* t = new std::array<PairUnits<T>, kBytes * kBytes>();
    std::u16string chars;
    for (int j1 = 0; j1 < kBytes; ++j1) {
      for (int j2 = 0; j2 < kBytes; ++j2) {
        chars.clear();
        cp932::append_code(chars, sjis_code_of_pair(j1, j2));
        std::basic_string<T> units;
        if constexpr (kWide<T>) {
          units = chars;
        } else {
          units = cp932::encode(chars);
        }
        PairUnits<T>& e = (*t)[static_cast<std::size_t>(j1 * kBytes + j2)];
        e.units[0] = units[0];
        e.units[1] = units.size() > 1 ? units[1] : T{0};
        e.count = static_cast<std::uint16_t>(units.size());
        e.flags = static_cast<std::uint16_t>((j1 == u'=' || j2 == u'=' ? kHasEquals : 0) | (j1 == kCr ? kCrFirst : 0) |
                                             (j1 == kEsc || j2 == kEsc ? kHasEsc : 0));
      }
    }
    return t;
  }();
  return *table;
}

// 7-bit pairs, the pairs of JIS text: small enough to stay in the fastest cache.
template <typename T>
const std::array<PairUnits<T>, 128 * 128>& ascii_pair_table() {
  return pair_table<T, 128>();
}

// Pairs of any low bytes, for characters above 0x7F in a run (odd text, such as Shift JIS text
// taken for JIS): one lookup instead of the arithmetic and the CP932 mapping, whose branches would
// go either way at random. Built on first use only.
template <typename T>
const std::array<PairUnits<T>, 256 * 256>& byte_pair_table() {
  return pair_table<T, 256>();
}

// The JIS pair j1 * 256 + j2 that conv_SjisToJis writes for each character, 0 for a single-byte
// character, computed once for all 65,536 characters from their Shift JIS codes (lead a, trail b):
//   j1 = 2a - 225 (a <= 0x9F, b < 0x9F), 2a - 224 (a <= 0x9F, b >= 0x9F),
//        2a - 353 (a > 0x9F, b < 0x9F),  2a - 352 (a > 0x9F, b >= 0x9F);
//   j2 = b - 31 (b < 127), b - 32 (127 <= b < 159), b - 126 (b >= 159).
// No range check: lead bytes 0xF0-0xFC give first bytes above 0x7E.
const std::array<std::uint16_t, 65536>& jis_pair_table() {
  static const auto* table = [] {
    auto* t = new std::array<std::uint16_t, 65536>();
    for (std::size_t c = 0; c < t->size(); ++c) {
      const std::uint16_t code = cp932::code_of(static_cast<char16_t>(c));
      if (code < 256) continue;
      const int a = code >> 8;
      const int b = code & 0xFF;
      int j1;
      if (a <= 0x9F) {
        j1 = b < 0x9F ? 2 * a - 225 : 2 * a - 224;
      } else {
        j1 = b < 0x9F ? 2 * a - 353 : 2 * a - 352;
      }
      int j2;
      if (b < 127) {
        j2 = b - 31;
      } else if (b < 159) {
        j2 = b - 32;
      } else {
        j2 = b - 126;
      }
      (*t)[c] = static_cast<std::uint16_t>(j1 << 8 | j2);
    }
    return t;
  }();
  return *table;
}

// True when a quoted-printable artefact changes the pair at s[i] (i + 1 < n): "=" CR LF or "=3D"
// starting at the first character, or, when the first is not "=", at the second.
template <typename T>
inline bool artefact_at(const T* s, std::size_t n, std::size_t i) {
  const std::size_t e = s[i] == u'=' ? i : i + 1;
  if (s[e] != u'=' || e + 2 >= n) return false;
  return (s[e + 1] == kCr && s[e + 2] == kLf) || (s[e + 1] == u'3' && s[e + 2] == u'D');
}

// Converts the pairs from s[i] on that convert on their own, two characters each, stopping before
// the first pair that needs the general step (an artefact, a CR first) or before the last single
// character; returns the index reached (i plus an even number). Ahead of a run whose end is not
// known yet (`kAhead`), it also stops before any pair holding "=" or ESC, which may end the run.
// Writes at most two units per pair consumed: both units of a table entry are stored even when
// the pair gives one.
//
// Byte text goes eight pairs at a time while no byte needs a closer look: all eight are converted
// (two bytes each) and the output moves on by the pairs before the first such byte. This writes up
// to sixteen bytes ahead of the output's end, for which the caller leaves room (kSlack).
template <bool kAhead, typename T>
std::size_t write_plain_pairs(const T* s, std::size_t n, std::size_t i, T*& w) {
  const PairUnits<T>* table = ascii_pair_table<T>().data();
  const PairUnits<T>* any_pairs = nullptr;  // byte_pair_table, once a pair needs it
  const CodeTables* codes = tables_for<T>();
  T* out = w;
  while (i + 1 < n) {
#if defined(__SSE2__)
    if constexpr (!kWide<T>) {
      while (i + 16 <= n) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // "=" and CR (and ESC ahead of a run) may change or end a pair; bytes above 0x7F never come.
        __m128i closer =
            _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('=')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')));
        if (kAhead) closer = _mm_or_si128(closer, _mm_cmpeq_epi8(block, _mm_set1_epi8(kEsc)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(closer, block)));
        const std::size_t pairs = (mask == 0 ? 16 : static_cast<std::size_t>(__builtin_ctz(mask))) / 2;
        for (std::size_t k = 0; k < 8; ++k) {
          const unsigned c1 = static_cast<unsigned char>(s[i + 2 * k]) & 0x7F;
          const unsigned c2 = static_cast<unsigned char>(s[i + 2 * k + 1]) & 0x7F;
          std::memcpy(out + 2 * k, table[c1 * 128 + c2].units, 2);
        }
        out += 2 * pairs;
        i += 2 * pairs;
        if (pairs < 8) break;
      }
    }
#endif
    if (i + 1 >= n) break;
    const unsigned c1 = unit_value(s[i]);
    const unsigned c2 = unit_value(s[i + 1]);
    const PairUnits<T>* e;
    if ((c1 | c2) < 0x80) {
      e = &table[c1 * 128 + c2];
      if (e->flags != 0) {
        if (kAhead || (e->flags & kCrFirst) != 0) break;
        if ((e->flags & kHasEquals) != 0 && artefact_at(s, n, i)) break;
      }
    } else {
      // A character above 0x7F counts by its low byte; "=", CR and ESC lie below 0x80.
      if (c1 == u'=' || c2 == u'=') {
        if (kAhead || artefact_at(s, n, i)) break;
      } else if (c1 == kCr || (kAhead && (c1 == kEsc || c2 == kEsc))) {
        break;
      }
      const unsigned j1 = low_byte_of(codes, s[i]);
      const unsigned j2 = low_byte_of(codes, s[i + 1]);
      if ((j1 | j2) >= 0x80) {
        if (any_pairs == nullptr) any_pairs = byte_pair_table<T>().data();
        e = &any_pairs[j1 * 256 + j2];
      } else {
        e = &table[j1 * 128 + j2];
      }
    }
    out[0] = e->units[0];
    out[1] = e->units[1];
    out += e->count;
    i += 2;
  }
  w = out;
  return i;
}

// Writes conv_JisRunToSjis of `run` at `w` and returns the end of what it wrote: at most
// run.size() + 2 units (every pass writes at most two units and consumes at least two, except that
// a lone last character, converted as a pair with 0, may give two). Indices are 0-based: i is the
// position p - 1. `continued` says that the run is the rest of a longer run whose first passes
// have already run, so that a single character left is copied, not converted.
template <typename T>
T* write_jis_run(std::basic_string_view<T> run, T* w, bool continued = false) {
  const std::size_t n = run.size();
  if (n == 0) return w;
  const T* s = run.data();
  const PairUnits<T>* table = ascii_pair_table<T>().data();
  const CodeTables* codes = tables_for<T>();

  std::size_t i = 0;
  for (;;) {
    // Plain pairs, the whole of a well-formed run, first.
    i = write_plain_pairs<false>(s, n, i, w);
    // The first pass always runs (i = 0 only before it); after a pass another follows only while
    // p < length.
    if ((i != 0 || continued) && i + 1 >= n) {
      if (i + 1 == n) *w++ = s[n - 1];  // p = length: the last character unchanged
      break;
    }

    // One general pass. i < n holds here.
    T first = s[i];
    bool has_first = true;
    bool has_second;
    T second;
    if (first == u'=') {
      if (i + 2 < n && s[i + 1] == kCr && s[i + 2] == kLf) {  // soft line break
        i += 3;
        has_first = i < n;
        first = has_first ? s[i] : T{0};
      } else if (i + 2 < n && s[i + 1] == u'3' && s[i + 2] == u'D') {  // "=3D": the JIS byte "="
        i += 2;
      }
      has_second = i + 1 < n;
      second = has_second ? s[i + 1] : T{0};
    } else {
      has_second = i + 1 < n;
      second = has_second ? s[i + 1] : T{0};
      if (second == u'=' && has_second) {
        if (i + 3 < n && s[i + 2] == kCr && s[i + 3] == kLf) {
          i += 3;
          has_second = i + 1 < n;
          second = has_second ? s[i + 1] : T{0};
        } else if (i + 3 < n && s[i + 2] == u'3' && s[i + 3] == u'D') {
          i += 2;
        }
      }
    }

    if (!has_first) {
      // Ran past the end after a soft line break: nothing to write, and i stays past the end.
    } else if (first == kCr) {
      *w++ = first;  // the character after the CR (normally LF) is consumed unwritten
      i += 2;
    } else {
      const unsigned j1 = low_byte_of(codes, first);
      const unsigned j2 = has_second ? low_byte_of(codes, second) : 0;
      const PairUnits<T>& e = j1 < 128 && j2 < 128 ? table[j1 * 128 + j2] : byte_pair_table<T>()[j1 * 256 + j2];
      *w++ = e.units[0];
      if (e.count > 1) *w++ = e.units[1];
      i += 2;
    }
    if (i + 1 >= n) {  // p >= length
      if (i + 1 == n) *w++ = s[n - 1];
      break;
    }
  }
  return w;
}

// Writes conv_KanaRunToSjis of `run` at `w` (at most run.size() units).
template <typename T>
T* write_kana_run(std::basic_string_view<T> run, T* w) {
  const CodeTables* codes = tables_for<T>();
  for (const T c : run) {
    const unsigned b = low_byte_of(codes, c);
    // Written without a branch (mixed text would mispredict it); kept only for 0x21-0x5F.
    if constexpr (kWide<T>) {
      *w = codes->byte_char[(b + 0x80) & 0xFF];
    } else {
      *w = static_cast<char>(b + 0x80);  // the byte of that half-width katakana
    }
    w += b - 0x21 <= 0x5F - 0x21;
  }
  return w;
}

// read_EscapeChars with 0-based indices into a caller's buffer; returns the number of characters
// read and sets `skipped`.
template <typename T>
std::size_t read_escape_chars(std::basic_string_view<T> text, std::size_t start, std::size_t count, T* buf,
                              std::size_t& skipped) {
  const std::size_t n = text.size();
  std::size_t a = start;
  std::size_t got = 0;
  skipped = 0;
  for (std::size_t k = 0; k < count; ++k, ++a) {
    if (a >= n) continue;  // past the end nothing is taken; a still advances
    if (text[a] == u'=' && a + 2 < n && text[a + 1] == kCr && text[a + 2] == kLf) {
      skipped += 3;
      a += 3;
      if (a >= n) continue;
    }
    buf[got++] = text[a];
  }
  return got;
}

enum class JisMode { kNone = 0, kKanji = 1, kRoman = 2, kKana = 3 };

// Mode selected by the two characters after ESC (or after "=1B"), or kNone when they select none.
template <typename T>
bool mode_of_escape(T c1, T c2, JisMode& mode) {
  if (c1 == u'(') {
    if (c2 == u'I') return mode = JisMode::kKana, true;
    if (c2 == u'J' || c2 == u'B') return mode = JisMode::kRoman, true;
  } else if (c1 == u'$') {
    if (c2 == u'B' || c2 == u'@') return mode = JisMode::kKanji, true;
  }
  return false;
}

// Writes `text` converted by `mode` at `w`: at most text.size() + 2 units. `readable` units may be
// read from text.data() (at least text.size()); short copies are done as one block of kSlack units,
// which may read and write past the text.
template <typename T>
T* write_in_mode(std::basic_string_view<T> text, std::size_t readable, JisMode mode, T* w) {
  switch (mode) {
    case JisMode::kKanji:
      return write_jis_run(text, w);
    case JisMode::kKana:
      return write_kana_run(text, w);
    case JisMode::kNone:
    case JisMode::kRoman:
      break;
  }
  if (text.size() <= kSlack && readable >= kSlack) {
    std::memcpy(w, text.data(), kSlack * sizeof(T));  // the short stretches between runs in mail text
  } else if (!text.empty()) {
    std::memcpy(w, text.data(), text.size() * sizeof(T));
  }
  return w + text.size();
}

// conv_JisToSjis of `text`, appended to `out`.
template <typename T>
void append_jis_to_sjis(std::basic_string<T>& out, std::basic_string_view<T> text) {
  const std::size_t n = text.size();
  // The output is never longer than the input: each converted run is preceded by its escape
  // sequence of at least three characters, which is dropped, and grows by at most two.
  const std::size_t base = out.size();
  out.resize(base + n + 2 + kSlack);
  T* const begin = out.data() + base;
  T* w = begin;

  JisMode mode = JisMode::kNone;
  // The pending text is always one stretch of the input: from pending_start up to the escape
  // sequence being looked at (unrecognised ESC and "=" characters stay inside it).
  std::size_t pending_start = 0;
  // In kanji mode the plain pairs at the start of the pending text are converted as soon as the
  // mode begins, which finds the end of a well-formed run without a separate search: [pending_start,
  // converted_until) is converted, its output begins at converted_out. Should no escape sequence
  // follow, that output is taken back and the pending text copied unchanged.
  std::size_t converted_until = 0;
  T* converted_out = w;
  std::size_t i = 0;
  T seq[5];
  while (i < n) {
    // The next ESC or "=", whichever comes first. Every pass moves i past the one found, so each
    // character is looked at once.
    std::size_t at = i;
    if (text[i] != kEsc && text[i] != u'=') {
      at = find_either_unit(text, T{kEsc}, T{u'='}, i);
      if (at == kNotFound) break;  // the rest stays pending
    }

    JisMode new_mode;
    bool recognised = false;
    std::size_t skipped = 0;
    if (text[at] == kEsc) {
      bool read_three;
      if (at + 2 < n && text[at + 1] != u'=' && text[at + 2] != u'=') {  // no soft line break can be inside
        seq[1] = text[at + 1];
        seq[2] = text[at + 2];
        read_three = true;
      } else {
        read_three = read_escape_chars(text, at, 3, seq, skipped) == 3;  // seq[0] is the ESC itself
      }
      if (read_three && mode_of_escape(seq[1], seq[2], new_mode)) {
        recognised = true;
        i = at + skipped + 3;
      } else {
        i = at + 1;
      }
    } else {
      // The second character read must be "1", unless a soft line break comes before it: most
      // "=" are refused here without reading further.
      const T next = at + 1 < n ? text[at + 1] : T{0};
      const bool may_be_escape =
          next == u'1' || next == kCr || (next == u'=' && at + 3 < n && text[at + 2] == kCr && text[at + 3] == kLf);
      const std::size_t got = may_be_escape ? read_escape_chars(text, at, 5, seq, skipped) : 0;
      if (got == 5 && seq[0] == u'=' && seq[1] == u'1' && seq[2] == u'B' && mode_of_escape(seq[3], seq[4], new_mode)) {
        recognised = true;
        i = at + skipped + 5;
      } else {
        i = at + 1;
      }
    }
    if (!recognised) continue;

    if (mode == JisMode::kKanji) {
      // The rest of the run after its converted plain pairs; the passes over those pairs are
      // the run's first, so the rest goes on from them.
      if (at > converted_until) {  // usually nothing: the plain pairs reached the closing escape
        w = write_jis_run(text.substr(converted_until, at - converted_until), w, converted_until > pending_start);
      }
    } else {
      w = write_in_mode(text.substr(pending_start, at - pending_start), n - pending_start, mode, w);
    }
    pending_start = i;
    mode = new_mode;
    if (mode == JisMode::kKanji) {
      converted_out = w;
      converted_until = write_plain_pairs<true>(text.data(), n, i, w);
      // No ESC or "=" lies in [i, converted_until), so the search may go on from there.
      i = converted_until;
    }
  }
  // Text after the last recognised sequence is copied unchanged whatever the mode.
  if (mode == JisMode::kKanji) w = converted_out;
  w = write_in_mode(text.substr(pending_start), n - pending_start, JisMode::kNone, w);
  out.resize(base + static_cast<std::size_t>(w - begin));
}

// True when no byte is above 0x7F.
bool is_seven_bit(std::string_view bytes) {
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  unsigned char any = 0;
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) acc = _mm_or_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
  if (_mm_movemask_epi8(acc) != 0) return false;
#endif
  for (; i < n; ++i) any |= static_cast<unsigned char>(p[i]);
  return any < 0x80;
}

}  // namespace

void append_JisToSjis(std::u16string& out, std::u16string_view text) { append_jis_to_sjis(out, text); }

void append_JisToSjisBytes(std::string& out, std::string_view bytes) {
  if (is_seven_bit(bytes)) {
    append_jis_to_sjis(out, bytes);
  } else {
    out += cp932::encode(conv_JisToSjis(cp932::decode(bytes)));
  }
}

std::u16string conv_JisToSjis(std::u16string_view text) {
  std::u16string out;
  append_JisToSjis(out, text);
  return out;
}

std::u16string conv_JisRunToSjis(std::u16string_view run) {
  std::u16string out(run.size() + 2, u'\0');
  out.resize(static_cast<std::size_t>(write_jis_run(run, out.data()) - out.data()));
  return out;
}

std::u16string conv_KanaRunToSjis(std::u16string_view run) {
  std::u16string out(run.size(), u'\0');
  out.resize(static_cast<std::size_t>(write_kana_run(run, out.data()) - out.data()));
  return out;
}

std::u16string conv_SjisToJis(std::u16string_view text) {
  const std::uint16_t* jis = jis_pair_table().data();
  const char16_t* byte_char = code_tables().byte_char;
  std::u16string out;
  out.reserve(text.size() * 2 + 8);
  // Written through a small buffer and appended in blocks: the output is up to 4.5 times the input
  // (single- and double-byte characters in turn), too much to size it for the worst case.
  constexpr std::size_t kBuffer = 4096;
  char16_t buffer[kBuffer];
  char16_t* w = buffer;
  bool in_kanji = false;
  for (const char16_t c : text) {
    if (w > buffer + kBuffer - 8) {
      out.append(buffer, static_cast<std::size_t>(w - buffer));
      w = buffer;
    }
    const std::uint16_t pair = c < 0x80 ? 0 : jis[c];
    if (pair == 0) {  // a single-byte character
      if (in_kanji) {
        *w++ = kEsc, *w++ = u'(', *w++ = u'J';
        in_kanji = false;
      }
      *w++ = c;
      continue;
    }
    if (!in_kanji) {
      *w++ = kEsc, *w++ = u'$', *w++ = u'B';
      in_kanji = true;
    }
    const auto j1 = static_cast<std::uint8_t>(pair >> 8);
    *w++ = j1 < 0x80 ? static_cast<char16_t>(j1) : byte_char[j1];
    *w++ = static_cast<char16_t>(pair & 0xFF);  // always 0x21-0x7E
  }
  if (in_kanji) *w++ = kEsc, *w++ = u'(', *w++ = u'J';
  out.append(buffer, static_cast<std::size_t>(w - buffer));
  return out;
}

EscapeChars read_EscapeChars(std::u16string_view text, std::size_t position, std::size_t count) {
  EscapeChars result;
  // Position 0 lies before the text: it gives no character, like any position outside it.
  std::size_t start = position;
  std::size_t count_left = count;
  if (position == 0) {
    start = 1;
    if (count_left > 0) --count_left;
  }
  // Never more characters than the text has left, so a huge count costs nothing.
  const std::size_t available = start - 1 < text.size() ? text.size() - (start - 1) : 0;
  if (count_left > available) count_left = available;
  result.chars.resize(count_left);
  const std::size_t got = read_escape_chars(text, start - 1, count_left, result.chars.data(), result.skipped);
  result.chars.resize(got);
  return result;
}

}  // namespace kel
