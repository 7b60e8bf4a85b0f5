// Fuzz target for the re-wrap core. The first byte picks the width (1-16, or a large one) and the
// variant, the second how the rest becomes text: Shift JIS bytes, or raw UTF-16 units (surrogates,
// unassigned characters and all). Checks: no crash or hang, the characters and width promises,
// and, for short texts without surrogate pairs, the same result as the literal in-place edits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../tests/text/rewrap_checks.h"
#include "../tests/text/rewrap_reference.h"
#include "jcode/cp932.h"
#include "text/rewrap.h"

namespace {

bool has_surrogate_pair(std::u16string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (kel::test::is_high_surrogate(text[i]) && kel::test::is_low_surrogate(text[i + 1])) return true;
  }
  return false;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t setup = data[0];
  const bool raw_units = data[1] & 1;
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);

  int lenmoji = 1 + (setup & 0x0F);
  if (setup & 0x10) lenmoji = 32767 - (setup & 0x0F);
  if ((setup & 0x60) == 0x60) lenmoji = -(setup & 0x0F);  // below 1: text unchanged
  const std::int16_t csw = (setup & 0x80) ? kel::kRewrapCutBlanks : kel::kRewrapPlain;

  std::u16string text;
  if (raw_units) {
    for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
      text.push_back(
          static_cast<char16_t>(static_cast<std::uint8_t>(rest[i]) | static_cast<std::uint8_t>(rest[i + 1]) << 8));
    }
  } else {
    text = kel::cp932::decode(rest);
  }

  const std::u16string out = kel::mojisuu_henkan_sub(text, static_cast<std::int16_t>(lenmoji), csw);
  if (lenmoji < 1) {
    check(out == text);
    return 0;
  }
  const bool cut = csw == kel::kRewrapCutBlanks;
  check(kel::test::without_breaks_and_cut_blanks(text, cut) == kel::test::without_breaks_and_cut_blanks(out, cut));
  check(kel::test::first_overlong_line(out, lenmoji) == std::u16string_view::npos);
  if (!has_surrogate_pair(text)) {
    if (text.size() <= 4096) check(out == kel::test::literal_rewrap(text, lenmoji, csw));
  } else if (!kel::test::has_broken_surrogate_pair(text)) {
    check(!kel::test::has_broken_surrogate_pair(out));
  }
  return 0;
}
