#include "mime/charset_detect.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <array>
#include <utility>

namespace kel::mime {
namespace {

// The detector's answers that are taken, with the charset text is read in: each family's usual
// superset (Latin-1 mail is written on Windows with its quotes in 0x80-0x9F; Big5 as CP950).
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kAccepted = {{
    {"SHIFT_JIS", "SHIFT_JIS"},
    {"EUC-JP", "EUC-JP"},
    {"ISO-2022-JP", "ISO-2022-JP"},
    {"UTF-8", "UTF-8"},
    {"ISO-8859-1", "WINDOWS-1252"},
    {"ISO-8859-15", "ISO-8859-15"},
    {"WINDOWS-1252", "WINDOWS-1252"},
    {"BIG5", "CP950"},
    {"GB18030", "GB18030"},
    {"EUC-TW", "EUC-TW"},
    {"HZ-GB-2312", "HZ"},
    {"EUC-KR", "CP949"},
}};

// Enough of a text for the detector; it stops early when it is sure.
constexpr std::size_t kSample = 256 * 1024;

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return u;
}

}  // namespace

std::string detect_Charset(std::string_view bytes) {
  uchardet_t detector = uchardet_new();
  if (!detector) return {};
  const std::string_view sample = bytes.substr(0, std::min(bytes.size(), kSample));
  std::string answer;
  if (uchardet_handle_data(detector, sample.data(), sample.size()) == 0) {
    uchardet_data_end(detector);
    const char* name = uchardet_get_charset(detector);
    answer = upper(name ? name : "");
  }
  uchardet_delete(detector);
  for (const auto& [detected, read_as] : kAccepted)
    if (answer == detected) return std::string(read_as);
  return {};
}

bool is_JapaneseCharset(std::string_view iconv_name) {
  return iconv_name == "SHIFT_JIS" || iconv_name == "EUC-JP" || iconv_name == "ISO-2022-JP";
}

}  // namespace kel::mime
