/*
 * Joins the framework-free checks into one gtest result, testing characters before line widths and
 * returning at the first failure with both texts in show notation.
 */
#pragma once
// The re-wrap's promises (see rewrap_checks.h) as one assertion for unit tests.

#include <gtest/gtest.h>

#include <string_view>

#include "rewrap_checks.h"
#include "text/rewrap.h"
#include "text_notation.h"

namespace kel::test {

inline ::testing::AssertionResult keeps_rewrap_promises(std::u16string_view in, std::u16string_view out, int lenmoji,
                                                        int csw) {
  // Blanks are left out of the comparison only for the cut variant, so with another switch value a
  // lost space counts as a changed character.
  const bool cut = csw == kRewrapCutBlanks;
  if (without_breaks_and_cut_blanks(in, cut) != without_breaks_and_cut_blanks(out, cut)) {
    return ::testing::AssertionFailure() << "characters changed: in=" << show(in) << " out=" << show(out);
  }
  if (const std::size_t at = first_overlong_line(out, lenmoji); at != std::u16string_view::npos) {
    return ::testing::AssertionFailure() << "line at " << at << " wider than " << 2 * lenmoji
                                         << " columns: in=" << show(in) << " out=" << show(out);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kel::test
