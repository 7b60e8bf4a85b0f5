// Fuzz target for finding a folded term in stored text without folding the whole text. The first
// byte gives the length of the term (UTF-8, folded before use), the rest is the stored text, any
// bytes. Checks: no crash, and the same answer as finding the term in the folded whole text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "search/fold.h"
#include "search/folded_find.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t term_length = std::min<std::size_t>(data[0] % 16, size - 1);
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::u16string term;
  kel::search::fold_AppendUtf8(input.substr(0, term_length), term);
  const std::string_view text = input.substr(term_length);
  const kel::search::FoldedFinder finder(term);
  if (!finder.usable()) return 0;
  std::u16string folded;
  kel::search::fold_AppendUtf8(text, folded);
  if (finder.found_in(text) != (folded.find(term) != std::u16string::npos)) std::abort();
  return 0;
}
