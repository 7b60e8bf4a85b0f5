#pragma once
// Finding a folded term in stored UTF-8 text without folding the whole text. The scan stops only
// where a character begins that can fold to the term's first character (a byte test, then one
// character decoded), checks that a voiced mark there does not belong to the character before it,
// and folds forward from there as far as the term reaches. The answer is the one that finding the
// term in fold_AppendUtf8(text) gives, malformed bytes included; a case-insensitive search spends
// most of its time here on the records that do not hold the term as typed.

#include <array>
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace kel::search {

class FoldedFinder {
 public:
  // `folded_term` is a term already folded (fold_Text).
  explicit FoldedFinder(std::u16string_view folded_term);

  // False for a term this finder does not take (empty, or starting with U+FFFD or half of a
  // surrogate pair, which malformed bytes and four-byte characters give): fold the text then.
  bool usable() const { return usable_; }

  // Whether the folded form of `utf8` holds the term. Only for a usable finder.
  bool found_in(std::string_view utf8) const;

 private:
  bool matches_at(const unsigned char* at, const unsigned char* end) const;
  // Whether the term starts at `p` (the start of a character); `*bytes` gets the character's length.
  bool found_at(const unsigned char* begin, const unsigned char* p, const unsigned char* end, int* bytes) const;
  bool mark_joins_previous(const unsigned char* begin, const unsigned char* at, char16_t mark) const;

  std::u16string term_;
  std::bitset<0x10000> starts_;       // characters that fold (alone or with a mark after) to term_[0]
  std::array<bool, 256> lead_{};      // the first bytes of their UTF-8 forms
  std::string only_start_;            // the bytes of the one such character, when there is just one
  std::vector<unsigned char> leads_;  // the same, listed

  // Up to this many first bytes, memchr finds the next place of each.
  static constexpr std::size_t kMemchrLeads = 4;
  bool usable_ = false;
};

}  // namespace kel::search
