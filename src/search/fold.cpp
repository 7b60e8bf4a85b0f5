#include "search/fold.h"

#include "search/utf8_step.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace kel::search {
namespace {

// Half-width katakana and punctuation U+FF61..FF9F, in code order, as full-width characters.
constexpr char16_t kHalfWidthKana[] = {
    u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ', u'ョ', u'ッ', u'ー',
    u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ', u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ',
    u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ', u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ',
    u'ム', u'メ', u'モ', u'ヤ', u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン', u'゛', u'゜'};
static_assert(sizeof kHalfWidthKana / sizeof kHalfWidthKana[0] == 0xFF9F - 0xFF61 + 1);

// Full-width signs U+FFE0..FFE6 and half-width forms U+FFE8..FFEE.
constexpr char16_t kFullWidthSigns[] = {u'\u00A2', u'\u00A3', u'\u00AC', u'\u00AF', u'\u00A6', u'\u00A5', u'\u20A9'};
constexpr char16_t kHalfWidthForms[] = {u'\u2502', u'\u2190', u'\u2191', u'\u2192', u'\u2193', u'\u25A0', u'\u25CB'};

// Letter case of every script (generated from the Unicode data).
constexpr std::pair<char16_t, char16_t> kCaseFolding[] = {
#include "search/case_fold_table.inc"
};

// Characters that one Shift JIS code reaches under two code points (the JIS and the Windows
// mapping), each with the member it folds to in both modes.
constexpr std::pair<char16_t, char16_t> kTwins[] = {
    {u'\u301C', u'\uFF5E'},  // 〜 ～
    {u'\u2212', u'\uFF0D'},  // − －
    {u'\u2225', u'\u2016'},  // ∥ ‖
    {u'\u2015', u'\u2014'},  // ― —
    {u'\uFFE0', u'\u00A2'},  // ￠ ¢
    {u'\uFFE1', u'\u00A3'},  // ￡ £
    {u'\uFFE2', u'\u00AC'},  // ￢ ¬
};

// One step of the folding: a twin to its partner, a width or kana form to its ordinary one,
// a letter to its folded case. The table applies the steps until nothing changes, so that a
// full-width capital goes through its small form to the ASCII letter.
struct FoldTable {
  std::array<char16_t, 0x10000> to{};
  FoldTable() {
    std::array<char16_t, 0x10000> step{};
    for (std::uint32_t c = 0; c < 0x10000; ++c) step[c] = static_cast<char16_t>(c);
    for (const auto& [from, folded] : kCaseFolding) step[from] = folded;
    for (std::uint32_t c = 0xFF01; c <= 0xFF5E; ++c) step[c] = static_cast<char16_t>(c - 0xFF01 + 0x21);
    step[0x3000] = u' ';
    for (std::uint32_t c = 0xFF61; c <= 0xFF9F; ++c) step[c] = kHalfWidthKana[c - 0xFF61];
    for (std::uint32_t c = 0xFFE8; c <= 0xFFEE; ++c) step[c] = kHalfWidthForms[c - 0xFFE8];
    for (std::uint32_t c = 0xFFE0; c <= 0xFFE6; ++c) step[c] = kFullWidthSigns[c - 0xFFE0];
    for (const auto& [from, partner] : kTwins) step[from] = partner;
    for (std::uint32_t c = 0x3041; c <= 0x3096; ++c) step[c] = static_cast<char16_t>(c + 0x60);
    step[0x309D] = 0x30FD;
    step[0x309E] = 0x30FE;
    for (std::uint32_t c = 0; c < 0x10000; ++c) {
      char16_t x = static_cast<char16_t>(c);
      // A chain is a few steps long (width, case, twin); the tests check that it ends.
      for (int n = 0; n < 4 && step[x] != x; ++n) x = step[x];
      to[c] = x;
    }
  }
};

struct TwinTable {
  std::array<char16_t, 0x10000> to{};
  TwinTable() {
    for (std::uint32_t c = 0; c < 0x10000; ++c) to[c] = static_cast<char16_t>(c);
    for (const auto& [from, partner] : kTwins) to[from] = partner;
  }
};

const TwinTable& twins() {
  static const TwinTable t;
  return t;
}

const FoldTable& table() {
  static const FoldTable t;
  return t;
}

bool is_voiced_mark(char16_t c) { return c == 0xFF9E || c == 0x3099; }
bool is_semi_voiced_mark(char16_t c) { return c == 0xFF9F || c == 0x309A; }

// The voiced (or semi-voiced) katakana of a folded katakana, or 0 when it has none.
char16_t voiced(char16_t k, bool semi) {
  if (k >= 0x30CF && k <= 0x30DB && (k - 0x30CF) % 3 == 0) return static_cast<char16_t>(k + (semi ? 2 : 1));
  if (semi) return 0;
  if ((k >= 0x30AB && k <= 0x30C1 && (k - 0x30AB) % 2 == 0) || k == 0x30C4 || k == 0x30C6 || k == 0x30C8)
    return static_cast<char16_t>(k + 1);
  switch (k) {
    case 0x30A6:
      return 0x30F4;  // ウ ヴ
    case 0x30EF:
      return 0x30F7;  // ワ ヷ
    case 0x30F0:
      return 0x30F8;  // ヰ ヸ
    case 0x30F1:
      return 0x30F9;  // ヱ ヹ
    case 0x30F2:
      return 0x30FA;  // ヲ ヺ
    case 0x30FD:
      return 0x30FE;  // ヽ ヾ
    default:
      return 0;
  }
}

}  // namespace

char16_t fold_Char(char16_t c) { return table().to[c]; }

char16_t fold_Twin(char16_t c) { return twins().to[c]; }

char16_t twin_Of(char16_t c) {
  for (const auto& [from, partner] : kTwins) {
    if (c == from) return partner;
    if (c == partner) return from;
  }
  return 0;
}

bool has_Twin(char16_t c) { return twin_Of(c) != 0; }

std::u16string fold_TwinText(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = twins().to[c];
  return out;
}

void fold_TwinsUtf8(std::string_view utf8, std::string& out) {
  out.clear();
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    const Utf8Step s = utf8_Step(p, end);
    const char16_t partner = s.units == 1 && s.bytes > 1 ? twins().to[s.unit[0]] : s.unit[0];
    if (s.units == 1 && s.bytes > 1 && partner != s.unit[0]) {
      // Only well-formed characters are twins; everything else is copied byte for byte.
      if (partner < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (partner >> 6)));
      } else {
        out.push_back(static_cast<char>(0xE0 | (partner >> 12)));
        out.push_back(static_cast<char>(0x80 | ((partner >> 6) & 0x3F)));
      }
      out.push_back(static_cast<char>(0x80 | (partner & 0x3F)));
    } else {
      out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(s.bytes));
    }
    p += s.bytes;
  }
}

int fold_MarkKind(char16_t c) { return is_voiced_mark(c) ? 1 : is_semi_voiced_mark(c) ? 2 : 0; }

char16_t fold_Voiced(char16_t folded, int kind) { return kind == 0 ? 0 : voiced(folded, kind == 2); }

void fold_Append(std::u16string_view text, std::u16string& out) {
  // A voiced mark never joins with what `out` held before this text.
  const std::size_t start = out.size();
  for (char16_t c : text) {
    if ((is_voiced_mark(c) || is_semi_voiced_mark(c)) && out.size() > start) {
      if (char16_t v = voiced(out.back(), is_semi_voiced_mark(c))) {
        out.back() = v;
        continue;
      }
    }
    out.push_back(table().to[c]);
  }
}

bool fold_Stable(char16_t c) {
  static const std::vector<bool> stable = [] {
    // How many characters fold to each one; a voiced kana that a mark joins to (ワﾞ -> ヷ) counts
    // once more for the character it is joined from.
    std::vector<std::uint8_t> count(0x10000, 0);
    const auto bump = [&](char16_t x) {
      if (count[x] < 255) ++count[x];
    };
    for (std::uint32_t x = 0; x < 0x10000; ++x) bump(fold_Char(static_cast<char16_t>(x)));
    for (std::uint32_t x = 0; x < 0x10000; ++x) {
      for (int kind : {1, 2})
        if (const char16_t v = fold_Voiced(fold_Char(static_cast<char16_t>(x)), kind)) bump(v);
    }
    std::vector<bool> out(0x10000, false);
    for (std::uint32_t x = 0; x < 0x10000; ++x) {
      const char16_t ch = static_cast<char16_t>(x);
      // U+FFFD and surrogate halves also stand for malformed bytes and four-byte characters.
      out[x] = fold_Char(ch) == ch && count[x] == 1 && fold_MarkKind(ch) == 0 && fold_Voiced(ch, 1) == 0 &&
               fold_Voiced(ch, 2) == 0 && ch != 0xFFFD && !(ch >= 0xD800 && ch < 0xE000);
    }
    return out;
  }();
  return stable[c];
}

std::u16string fold_Text(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  fold_Append(text, out);
  return out;
}

void fold_AppendUtf8(std::string_view utf8, std::u16string& out) {
  const auto& to = table().to;
  // Every byte gives at most one UTF-16 unit (a 4-byte sequence gives two), so the room is known
  // beforehand and the loop writes through a pointer (this runs over every candidate's text).
  const std::size_t start = out.size();
  out.resize(start + utf8.size());
  char16_t* const first = out.data() + start;
  char16_t* o = first;
  const auto push = [&](char16_t c) {
    if ((is_voiced_mark(c) || is_semi_voiced_mark(c)) && o > first) {
      if (char16_t v = voiced(o[-1], is_semi_voiced_mark(c))) {
        o[-1] = v;
        return;
      }
    }
    *o++ = to[c];
  };
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    const unsigned char b = *p;
    if (b < 0x80) {
      *o++ = to[b];
      ++p;
    } else if (b >= 0xC2 && b < 0xE0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      push(static_cast<char16_t>(((b & 0x1F) << 6) | (p[1] & 0x3F)));
      p += 2;
    } else if (b >= 0xE0 && b < 0xF0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      const std::uint32_t c = ((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
      if (c < 0x800 || (c >= 0xD800 && c < 0xE000)) {
        *o++ = 0xFFFD;
      } else {
        push(static_cast<char16_t>(c));
      }
      p += 3;
    } else if (b >= 0xF0 && b < 0xF5 && end - p >= 4 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 &&
               (p[3] & 0xC0) == 0x80) {
      const std::uint32_t c = ((b & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
      if (c < 0x10000 || c > 0x10FFFF) {
        *o++ = 0xFFFD;
      } else {
        *o++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        *o++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      }
      p += 4;
    } else {
      *o++ = 0xFFFD;
      ++p;
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
}

}  // namespace kel::search
