/*
 * Tests whether a mail text holds a format's check text, and turns the words in a delimiter into
 * the characters they stand for.
 */
#include "import/import_format.h"

namespace kel {

bool ImportFormat::takes(std::u16string_view text) const {
  if (!check || check->empty()) return true;
  return text.find(*check) != std::u16string_view::npos;
}

void expand_DelimiterWords(std::u16string& delimiter) {
  static constexpr std::u16string_view kCrLfWord = u"CrLf";
  static constexpr std::u16string_view kNullWord = u"Null";
  if (delimiter.find(kCrLfWord) == std::u16string::npos && delimiter.find(kNullWord) == std::u16string::npos) return;
  std::u16string out;
  out.reserve(delimiter.size());
  const std::u16string_view in = delimiter;
  std::size_t i = 0;
  while (i < in.size()) {
    if (in.substr(i, 4) == kCrLfWord) {
      out += u"\r\n";
      i += 4;
    } else if (in.substr(i, 4) == kNullWord) {
      // Output is not scanned again: "CrNullLf" ends as the four letters "CrLf", not as a line
      // break.
      i += 4;
    } else {
      out.push_back(in[i++]);
    }
  }
  delimiter = std::move(out);
}

}  // namespace kel
