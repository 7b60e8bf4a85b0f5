#pragma once
// The charset of undeclared 8-bit text as a statistical detector (uchardet) reads it, limited to
// the charsets mail without a label is written in: Japanese, UTF-8, the Western ones, Chinese and
// Korean. The answer is an iconv name in upper case, empty when the detector has none of these.

#include <string>
#include <string_view>

namespace kel::mime {

std::string detect_Charset(std::string_view bytes);

bool is_JapaneseCharset(std::string_view iconv_name);

}  // namespace kel::mime
