// kelkel-cli convert MODE [FILE]: one Japanese text code conversion over a file or standard input.

#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_io.h"
#include "jcode/cp932.h"
#include "jcode/jis_conversion.h"
#include "jcode/mime_decoding.h"
#include "jcode/utf8.h"

namespace kel::cli {
namespace {

using Conversion = std::u16string (*)(std::u16string_view);

struct Mode {
  std::string_view name;
  Conversion convert;
};

constexpr Mode kModes[] = {
    {"jis-run", conv_JisRunToSjis},        {"jis", conv_JisToSjis},          {"kana-run", conv_KanaRunToSjis},
    {"sjis-to-jis", conv_SjisToJis},       {"base64-decode", decode_Base64}, {"encode-word", make_EncodedWord},
    {"decode-words", decode_EncodedWords},
};

constexpr const char* kHelp =
    "usage: kelkel-cli convert MODE [--utf8-out] [FILE]\n"
    "\n"
    "Reads FILE (or standard input when FILE is missing or \"-\") as Shift JIS text, applies one\n"
    "conversion and writes the result's Shift JIS bytes to standard output. Bytes are passed\n"
    "through unchanged where the conversion leaves them alone: no line breaks are changed or added.\n"
    "\n"
    "modes:\n"
    "  jis-run        a bare run of JIS X 0208 pairs to Shift JIS\n"
    "  jis            JIS text with escape sequences (plain or \"=1B$B\" forms) to Shift JIS\n"
    "  kana-run       a run of 7-bit JIS katakana to half-width katakana\n"
    "  sjis-to-jis    Shift JIS to JIS (ESC $ B ... ESC ( J)\n"
    "  base64-decode  Base64 text to its bytes (zero bytes dropped)\n"
    "  encode-word    Shift JIS text to one =?iso-2022-jp?B?...?= encoded word\n"
    "  decode-words   decodes the =?iso-2022-jp?B? / =?ISO-2022-JP?B? encoded words of a text\n"
    "\n"
    "options:\n"
    "  --utf8-out     write the result as UTF-8 instead of Shift JIS\n";

int run_convert(const std::vector<std::string>& args) {
  bool utf8_out = false;
  std::vector<std::string> positional;
  for (const std::string& arg : args) {
    if (arg == "--utf8-out") {
      utf8_out = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError("unknown option '" + arg + "' (see kelkel-cli convert --help)");
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.empty()) throw UsageError("missing MODE (see kelkel-cli convert --help)");
  if (positional.size() > 2) throw UsageError("too many arguments (see kelkel-cli convert --help)");

  const Mode* mode = nullptr;
  for (const Mode& m : kModes) {
    if (m.name == positional[0]) mode = &m;
  }
  if (mode == nullptr) throw UsageError("unknown mode '" + positional[0] + "' (see kelkel-cli convert --help)");

  const std::string input = read_input(positional.size() == 2 ? positional[1] : std::string());
  const std::u16string result = mode->convert(cp932::decode(input));
  write_output(utf8_out ? utf8::from_utf16(result) : cp932::encode(result));
  return kExitOk;
}

}  // namespace

KEL_CLI_COMMAND("convert", "JIS / Shift JIS / Base64 / encoded-word conversions", kHelp, run_convert);

}  // namespace kel::cli
