#include "jcode/cp932.h"

#include <array>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kel::cp932 {
namespace {

constexpr int kTrailCount = 188;  // 0x40-0x7E, 0x80-0xFC
constexpr int kLeadCount = 60;    // 0x81-0x9F, 0xE0-0xFC

constexpr std::uint16_t kDoubleByteTable[kLeadCount * kTrailCount] = {
#include "jcode/cp932_table.inc"
};

// Reserved private-use characters: U+F000 + byte for a stray byte (0x80-0xFF), U+F100 + n for the
// n-th unassigned double-byte pair.
constexpr char16_t kStrayBase = 0xF000;
constexpr char16_t kUnassignedBase = 0xF100;

int lead_index(std::uint8_t b) {
  if (b >= 0x81 && b <= 0x9F) return b - 0x81;
  if (b >= 0xE0 && b <= 0xFC) return b - 0xE0 + 31;
  return -1;
}

int trail_index(std::uint8_t b) {
  if (b >= 0x40 && b <= 0x7E) return b - 0x40;
  if (b >= 0x80 && b <= 0xFC) return b - 0x80 + 63;
  return -1;
}

std::uint8_t lead_of_index(int i) { return static_cast<std::uint8_t>(i < 31 ? 0x81 + i : 0xE0 + i - 31); }
std::uint8_t trail_of_index(int i) { return static_cast<std::uint8_t>(i < 63 ? 0x40 + i : 0x80 + i - 63); }

struct Tables {
  std::array<char16_t, kLeadCount * kTrailCount> pair_char{};  // pair index -> character
  std::array<std::uint16_t, 65536> code{};                     // character -> code, 0 = none
  char16_t single[256]{};
  // Byte -> offset of its row in pair_char as a lead byte, and index as a trail byte; -1 if none.
  std::int16_t lead_offset[256]{};
  std::int16_t trail_offset[256]{};

  Tables() {
    int unassigned = 0;
    for (int i = 0; i < kLeadCount * kTrailCount; ++i) {
      char16_t c = kDoubleByteTable[i];
      if (c == 0) c = static_cast<char16_t>(kUnassignedBase + unassigned++);
      pair_char[static_cast<std::size_t>(i)] = c;
    }
    // Canonical code of a duplicated character, as Windows encodes it: the lowest code outside the
    // NEC-selected IBM rows (lead 0xED, 0xEE); those rows only where nothing else has the character.
    for (bool nec_selected : {false, true}) {
      for (int i = 0; i < kLeadCount * kTrailCount; ++i) {
        const std::uint8_t lead = lead_of_index(i / kTrailCount);
        if ((lead == 0xED || lead == 0xEE) != nec_selected) continue;
        const char16_t c = pair_char[static_cast<std::size_t>(i)];
        if (code[c] == 0) code[c] = static_cast<std::uint16_t>(lead << 8 | trail_of_index(i % kTrailCount));
      }
    }
    for (int b = 0; b < 256; ++b) {
      const int li = lead_index(static_cast<std::uint8_t>(b));
      const int ti = trail_index(static_cast<std::uint8_t>(b));
      lead_offset[b] = static_cast<std::int16_t>(li >= 0 ? li * kTrailCount : -1);
      trail_offset[b] = static_cast<std::int16_t>(ti);
    }
    for (int b = 0; b < 256; ++b) {
      char16_t c;
      if (b < 0x80)
        c = static_cast<char16_t>(b);
      else if (b >= 0xA1 && b <= 0xDF)
        c = static_cast<char16_t>(0xFF61 + b - 0xA1);
      else
        c = static_cast<char16_t>(kStrayBase + b);
      single[b] = c;
      code[c] = static_cast<std::uint16_t>(b);
    }
  }
};

const Tables& tables() {
  static const Tables* t = new Tables();  // never destroyed: used during static destruction too
  return *t;
}

}  // namespace

bool is_lead_byte(std::uint8_t b) { return lead_index(b) >= 0; }
bool is_trail_byte(std::uint8_t b) { return trail_index(b) >= 0; }

char16_t char_of_byte(std::uint8_t byte) { return tables().single[byte]; }

std::uint16_t code_of(char16_t c) {
  if (c == 0) return 0;
  std::uint16_t code = tables().code[c];
  return code != 0 ? code : 0x3F;
}

void append_code(std::u16string& out, std::uint16_t code) {
  const Tables& t = tables();
  if (code < 256) {
    out.push_back(t.single[code]);
    return;
  }
  const auto lead = static_cast<std::uint8_t>(code >> 8);
  const auto trail = static_cast<std::uint8_t>(code & 0xFF);
  const int li = lead_index(lead);
  const int ti = trail_index(trail);
  if (li >= 0 && ti >= 0) {
    out.push_back(t.pair_char[static_cast<std::size_t>(li * kTrailCount + ti)]);
  } else {
    out.push_back(t.single[lead]);
    out.push_back(t.single[trail]);
  }
}

std::size_t byte_length(std::u16string_view text) {
  const Tables& t = tables();
  std::size_t n = 0;
  for (char16_t c : text) n += (c != 0 && t.code[c] > 0xFF) ? 2 : 1;
  return n;
}

std::u16string decode(std::string_view bytes) {
  const Tables& t = tables();
  std::u16string out;
  out.resize(bytes.size());
  std::size_t o = 0;
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
#if defined(__SSE2__)
    // ASCII runs (all of ISO-2022-JP text) sixteen bytes at a time: the block is widened whole and
    // the output moves on by its leading ASCII bytes. o <= i, so the sixteen characters fit.
    if (p[i] < 0x80 && i + 16 <= n) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i zero = _mm_setzero_si128();
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&out[o]), _mm_unpacklo_epi8(block, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&out[o + 8]), _mm_unpackhi_epi8(block, zero));
      const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(block));
      const std::size_t ascii = high == 0 ? 16 : static_cast<std::size_t>(__builtin_ctz(high));
      i += ascii - 1;  // the loop adds the last one
      o += ascii;
      continue;
    }
#endif
    const std::uint8_t b = p[i];
    if (b < 0x80) {
      out[o++] = b;
      continue;
    }
    const int lead = t.lead_offset[b];
    if (lead >= 0 && i + 1 < n) {
      const int trail = t.trail_offset[p[i + 1]];
      if (trail >= 0) {
        out[o++] = t.pair_char[static_cast<std::size_t>(lead + trail)];
        ++i;
        continue;
      }
    }
    out[o++] = t.single[b];
  }
  out.resize(o);
  return out;
}

std::string encode(std::u16string_view text) {
  const Tables& t = tables();
  std::string out;
  out.resize(text.size() * 2);
  std::size_t o = 0;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
#if defined(__SSE2__)
    // Runs of characters below 0x80, which are their own byte, sixteen at a time: the block is
    // packed whole and the output moves on by its leading such characters. o <= 2 * i, so the
    // sixteen bytes fit.
    if (text[i] < 0x80 && i + 16 <= n) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&out[o]), _mm_packus_epi16(a, b));
      const __m128i high_bits = _mm_set1_epi16(static_cast<short>(0xFF80));
      const __m128i zero = _mm_setzero_si128();
      const __m128i low_a = _mm_cmpeq_epi16(_mm_and_si128(a, high_bits), zero);
      const __m128i low_b = _mm_cmpeq_epi16(_mm_and_si128(b, high_bits), zero);
      // One bit per character: set where the character is below 0x80.
      const unsigned low = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low_a, low_b)));
      const std::size_t ascii = low == 0xFFFF ? 16 : static_cast<std::size_t>(__builtin_ctz(~low));
      i += ascii - 1;  // the loop adds the last one
      o += ascii;
      continue;
    }
#endif
    const char16_t c = text[i];
    std::uint16_t code = c == 0 ? 0 : t.code[c];
    if (code == 0 && c != 0) code = 0x3F;
    // Both bytes of a two-byte code, or the byte of a one-byte code followed by a spare byte that
    // the next character overwrites (there is room: the output holds two bytes per character).
    const bool two = code > 0xFF;
    out[o] = static_cast<char>(two ? code >> 8 : code);
    out[o + 1] = static_cast<char>(code & 0xFF);
    o += two ? 2 : 1;
  }
  out.resize(o);
  return out;
}

}  // namespace kel::cp932
