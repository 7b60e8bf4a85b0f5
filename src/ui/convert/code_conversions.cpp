/*
 * Runs one of five text conversions on a box's text, giving the converter CR LF line ends and the
 * box LF ones.
 */
#include "ui/convert/code_conversions.h"

#include "jcode/jis_conversion.h"
#include "jcode/mime_decoding.h"
#include "text/text_file.h"

namespace kel::ui {

const std::array<CodeConversion, 5> kCodeConversions = {{
    {"menu_JIS2SJIS", "JIS → Shift JIS", conv_JisRunToSjis},
    {"menu_JISKIKO2SJIS", "JIS(KI･KO) → Shift JIS", conv_JisToSjis},
    {"menu_SJIS2JIS", "Shift JIS→ JIS", conv_SjisToJis},
    {"menu_SJIS2ISO2022", "Shift JIS → ISO-2022-jp", make_EncodedWord},
    {"menu_ISO2SJIS", "ISO-2022-JP → Shift JIS", decode_EncodedWords},
}};

std::u16string convert_BoxText(int index, std::u16string_view box_text) {
  const std::u16string result = kCodeConversions.at(index).convert(to_crlf(box_text));
  std::u16string shown;
  shown.reserve(result.size());
  for (std::size_t i = 0; i < result.size(); ++i) {
    // Only the CR of a CR LF pair is dropped: "a\r\nb\rc" becomes "a\nb\rc", so a lone CR from a
    // converter still reaches the box.
    if (result[i] == u'\r' && i + 1 < result.size() && result[i + 1] == u'\n') continue;
    shown.push_back(result[i]);
  }
  return shown;
}

}  // namespace kel::ui
