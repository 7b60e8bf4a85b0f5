// kelkel-cli convert MODE [FILE]: one Japanese text code conversion over a file or standard input.

#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_io.h"
#include "jcode/conversion_cuts.h"
#include "jcode/cp932.h"
#include "jcode/jis_conversion.h"
#include "jcode/mime_decoding.h"
#include "jcode/utf8.h"

namespace kel::cli {
namespace {

using Conversion = std::u16string (*)(std::u16string_view);
// The same conversion from Shift JIS bytes straight to Shift JIS bytes, appended to the output.
using BytesConversion = void (*)(std::string&, std::string_view);

struct Mode {
  std::string_view name;
  Conversion convert;
  CutRule cut_rule;                 // where the input may be cut into pieces converted one by one
  BytesConversion bytes = nullptr;  // a faster path for Shift JIS output, where there is one
};

// clang-format off
constexpr Mode kModes[] = {
    {"jis-run", conv_JisRunToSjis, CutRule::kNone},
    {"jis", conv_JisToSjis, CutRule::kAfterRomanEscape, append_JisToSjisBytes},
    {"kana-run", conv_KanaRunToSjis, CutRule::kAfterSingleByte},
    {"sjis-to-jis", conv_SjisToJis, CutRule::kAfterSingleByte},
    {"base64-decode", decode_Base64, CutRule::kNone},
    {"encode-word", make_EncodedWord, CutRule::kNone},
    {"decode-words", decode_EncodedWords, CutRule::kNone},
};
// clang-format on

constexpr std::size_t kBlockBytes = 64 << 10;  // pieces stay in the caches

std::string convert_bytes(const Mode& mode, std::string_view bytes, bool utf8_out) {
  if (!utf8_out && mode.bytes != nullptr) {
    std::string out;
    mode.bytes(out, bytes);
    return out;
  }
  const std::u16string result = mode.convert(cp932::decode(bytes));
  return utf8_out ? utf8::from_utf16(result) : cp932::encode(result);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Converts the input in pieces cut where the conversion can start again (jcode/conversion_cuts.h),
// so that a large file is converted in bounded memory with the same result as converting it whole.
void convert_in_pieces(const Mode& mode, const std::string& path, bool utf8_out) {
  // The pieces' buffers are allocated and freed one piece after the other: keep them in the heap
  // for reuse instead of mapping fresh pages for every piece.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  const bool from_stdin = path.empty() || path == "-";
  std::unique_ptr<std::FILE, FileCloser> file;
  std::FILE* in = stdin;
  if (!from_stdin) {
    file.reset(std::fopen(path.c_str(), "rb"));
    if (!file) throw Failure("cannot open " + path + ": " + std::strerror(errno));
    in = file.get();
  }
  PieceCutter cutter(mode.cut_rule);
  std::string block(kBlockBytes, '\0');
  for (;;) {
    const std::size_t got = std::fread(block.data(), 1, block.size(), in);
    if (got == 0) {
      if (std::ferror(in)) throw Failure(from_stdin ? "cannot read standard input" : "cannot read " + path);
      break;
    }
    const std::string_view piece = cutter.add(std::string_view(block).substr(0, got));
    if (!piece.empty()) write_output(convert_bytes(mode, piece, utf8_out));
  }
  write_output(convert_bytes(mode, cutter.finish(), utf8_out));
}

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

  const std::string path = positional.size() == 2 ? positional[1] : std::string();
  if (mode->cut_rule != CutRule::kNone) {
    convert_in_pieces(*mode, path, utf8_out);
  } else {
    write_output(convert_bytes(*mode, read_input(path), utf8_out));
  }
  return kExitOk;
}

}  // namespace

KEL_CLI_COMMAND("convert", "JIS / Shift JIS / Base64 / encoded-word conversions", kHelp, run_convert);

}  // namespace kel::cli
