#include "search/folded_find.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "search/fold.h"
#include "search/utf8_step.h"

namespace kel::search {
namespace {

unsigned char first_byte(std::uint32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  if (c < 0x800) return static_cast<unsigned char>(0xC0 | (c >> 6));
  return static_cast<unsigned char>(0xE0 | (c >> 12));
}

std::string utf8_of(std::uint32_t c) {
  std::string out(1, static_cast<char>(first_byte(c)));
  if (c >= 0x800) out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  if (c >= 0x80) out += static_cast<char>(0x80 | (c & 0x3F));
  return out;
}

// For each folded character, the characters that fold to it alone or with a mark after them, in
// ascending order: one array of all of them with the start of each folded character's run (two
// allocations, where a list per character made tens of thousands at every start of the program).
class Preimages {
 public:
  Preimages() {
    std::vector<std::array<char16_t, 3>> images(0x10000);  // the folded character, then the voiced forms
    std::vector<std::uint32_t> count(0x10001, 0);
    for (std::uint32_t c = 0; c < 0x10000; ++c) {
      if (c >= 0xD800 && c < 0xE000) continue;
      const char16_t f = fold_Char(static_cast<char16_t>(c));
      images[c] = {f, 0, 0};
      ++count[f];
      for (int kind : {1, 2})
        if (const char16_t v = fold_Voiced(f, kind); v != 0 && v != f) {
          images[c][static_cast<std::size_t>(kind)] = v;
          ++count[v];
        }
    }
    start_.assign(0x10001, 0);
    for (std::uint32_t f = 0; f < 0x10000; ++f) start_[f + 1] = start_[f] + count[f];
    chars_.resize(start_[0x10000]);
    std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
    for (std::uint32_t c = 0; c < 0x10000; ++c) {
      if (c >= 0xD800 && c < 0xE000) continue;
      for (std::size_t k = 0; k < 3; ++k)
        if (k == 0 || images[c][k] != 0) chars_[next[images[c][k]]++] = static_cast<char16_t>(c);
    }
  }

  std::u16string_view of(char16_t folded) const {
    return std::u16string_view(chars_.data() + start_[folded], start_[folded + 1u] - start_[folded]);
  }

 private:
  std::vector<std::uint32_t> start_;
  std::vector<char16_t> chars_;
};

const Preimages& preimages() {
  static const Preimages table;
  return table;
}

}  // namespace

FoldedFinder::FoldedFinder(std::u16string_view folded_term) : term_(folded_term) {
  if (term_.empty()) return;
  const char16_t first = term_.front();
  if (first == 0xFFFD || (first >= 0xD800 && first < 0xE000)) return;
  int leads = 0;
  const std::u16string_view starts = preimages().of(first);
  for (char16_t c : starts) {
    starts_.set(c);
    const unsigned char lead = first_byte(c);
    if (!lead_[lead]) {
      lead_[lead] = true;
      ++leads;
      leads_.push_back(lead);
    }
  }
  if (starts.size() == 1) only_start_ = utf8_of(starts.front());  // a kanji, most signs: find its bytes
  usable_ = leads > 0;
}

bool FoldedFinder::mark_joins_previous(const unsigned char* begin, const unsigned char* at, char16_t mark) const {
  // Only three-byte characters (kana) take a mark; a lead byte is always where a character starts.
  if (at - begin < 3) return false;
  const Utf8Step previous = utf8_Step(at - 3, at);
  return previous.bytes == 3 && fold_Voiced(fold_Char(previous.unit[0]), fold_MarkKind(mark)) != 0;
}

bool FoldedFinder::matches_at(const unsigned char* p, const unsigned char* end) const {
  std::size_t i = 0;
  while (i < term_.size()) {
    if (p >= end) return false;
    const Utf8Step s = utf8_Step(p, end);
    p += s.bytes;
    if (s.units == 2) {
      if (term_[i++] != s.unit[0]) return false;
      if (i < term_.size() && term_[i++] != s.unit[1]) return false;
      continue;
    }
    char16_t folded = fold_Char(s.unit[0]);
    // Marks after the character join it as long as it has the joined form.
    while (p < end) {
      const Utf8Step next = utf8_Step(p, end);
      if (next.units != 1) break;
      const int kind = fold_MarkKind(next.unit[0]);
      const char16_t joined = fold_Voiced(folded, kind);
      if (joined == 0) break;
      folded = joined;
      p += next.bytes;
    }
    if (term_[i++] != folded) return false;
  }
  return true;
}

bool FoldedFinder::found_at(const unsigned char* begin, const unsigned char* p, const unsigned char* end,
                            int* bytes) const {
  const Utf8Step s = utf8_Step(p, end);
  *bytes = s.bytes;
  if (s.units != 1 || !starts_[s.unit[0]]) return false;
  const bool joined = fold_MarkKind(s.unit[0]) != 0 && mark_joins_previous(begin, p, s.unit[0]);
  return !joined && matches_at(p, end);
}

bool FoldedFinder::found_in(std::string_view utf8) const {
  const auto* begin = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = begin + utf8.size();
  // Every place stopped at starts a character as the decoding goes: its first byte is not a
  // continuation byte, and the decoding takes only continuation bytes after a character's first.
  int bytes = 1;
  if (!only_start_.empty()) {
    for (const auto* p = begin; p < end; p += bytes) {
      p = static_cast<const unsigned char*>(
          memmem(p, static_cast<std::size_t>(end - p), only_start_.data(), only_start_.size()));
      if (p == nullptr) return false;
      if (found_at(begin, p, end, &bytes)) return true;
    }
    return false;
  }
  if (leads_.size() <= kMemchrLeads) {
    // A few first bytes: the next place of each, found by memchr.
    const unsigned char* next[kMemchrLeads];
    const auto find = [&](const unsigned char* from, unsigned char lead) {
      const void* at = std::memchr(from, lead, static_cast<std::size_t>(end - from));
      return at ? static_cast<const unsigned char*>(at) : end;
    };
    for (std::size_t k = 0; k < leads_.size(); ++k) next[k] = find(begin, leads_[k]);
    while (true) {
      const unsigned char* p = *std::min_element(next, next + leads_.size());
      if (p == end) return false;
      if (found_at(begin, p, end, &bytes)) return true;
      const unsigned char* after = p + bytes;
      for (std::size_t k = 0; k < leads_.size(); ++k)
        if (next[k] < after) next[k] = after < end ? find(after, leads_[k]) : end;
    }
  }
  for (const auto* p = begin; p < end; p += bytes) {
    while (p < end && !lead_[*p]) ++p;
    if (p == end) return false;
    if (found_at(begin, p, end, &bytes)) return true;
  }
  return false;
}

}  // namespace kel::search
