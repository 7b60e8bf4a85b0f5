// Names shown to a person: control characters and bytes that are no UTF-8 are written escaped.

#include "core/printable_name.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

TEST(PrintableName, EscapesControlsAndStrayBytesAndKeepsTheRest) {
  struct Case {
    std::string name, shown;
  };
  const Case cases[] = {
      {"plain.mbox", "plain.mbox"},
      {"日本語のメール", "日本語のメール"},
      {"\x1b[31mred\x1b[0m", "\\x1B[31mred\\x1B[0m"},
      {"bell\a tab\t nl\n del\x7f", "bell\\x07 tab\\x09 nl\\x0A del\\x7F"},
      {"c1 \xc2\x9b"
       "2J",
       "c1 \\x9B2J"},  // U+009B, the one-character CSI
      {"raw \x9b"
       "2J \xff",
       "raw \\x9B2J \\xFF"},               // bytes that are no UTF-8
      {"cut \xe6\x97", "cut \\xE6\\x97"},  // a sequence cut short
      {"back\\slash", "back\\\\slash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(printable_Name(c.name), c.shown);
  }
  std::u16string wide =
      u"a\x1b[0m\x85"
      u"b";
  wide.push_back(char16_t{0xD800});  // a lone surrogate
  EXPECT_EQ(printable_Name(wide), u"a\\x1B[0m\\x85b\\uD800");
}

}  // namespace
}  // namespace kel
