// kelkel-cli rewrap --width N [--cut] [--sjis] [FILE]: re-wraps a text to N full-width characters
// per line with the Japanese line-break rules of the re-wrap core.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_io.h"
#include "jcode/cp932.h"
#include "jcode/utf8.h"
#include "text/rewrap.h"

namespace kel::cli {
namespace {

// Re-wraps a text from a file or standard input and writes the result to standard output.
// run_rewrap parses the options, reads the whole input and picks one of two paths around
// mojisuu_henkan_sub, which works on UTF-16 text with CR LF line ends. UTF-8 text passes through
// lf_to_crlf before the call and crlf_to_lf after it, while Shift JIS text is just decoded and
// encoded.
constexpr const char* kHelp =
    "usage: kelkel-cli rewrap --width N [--cut] [--sjis] [FILE]\n"
    "\n"
    "Re-wraps the text of FILE (or standard input when FILE is missing or \"-\") to N full-width\n"
    "characters (2 * N columns; a half-width character takes 1 column) per line and writes it to\n"
    "standard output. Line breaks are joined unless the line ends in \"。\", \"｡\" or \"」\"; one blank\n"
    "line between paragraphs becomes a single line break.\n"
    "\n"
    "By default the text is UTF-8 with LF line ends (a CR LF pair is read as one line end too) and\n"
    "is written as UTF-8 with LF line ends.\n"
    "\n"
    "options:\n"
    "  --width N   characters per line, 2 to 32767 (required)\n"
    "  --cut       also delete tabs, half-width and full-width spaces (the last character stays)\n"
    "  --sjis      read and write raw Shift JIS bytes; line breaks are CR LF and are left as they are\n";

// Accepts a plain decimal number that fills the whole argument; std::from_chars takes neither
// leading blanks nor a plus sign.
std::int16_t parse_width(std::string_view text) {
  long long value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // A number too large for long long still has its digits consumed, so ptr equals end and the
  // range message below applies; "40x" stops at the x and is reported here.
  if (text.empty() || ec == std::errc::invalid_argument || ptr != end) {
    throw UsageError("--width needs a whole number, not '" + std::string(text) + "'");
  }
  if (ec == std::errc::result_out_of_range || value < 2 || value > INT16_MAX) {
    throw UsageError("--width must be 2 to 32767, not " + std::string(text));
  }
  // The cast loses nothing, since the value is between 2 and 32767 by now.
  return static_cast<std::int16_t>(value);
}

// LF ends a line in files for people; the core works with CR LF. A CR LF pair stays one line end.
std::u16string lf_to_crlf(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 16);
  // Starts as a non-CR value, so an LF at the very start of the text gets its CR too.
  char16_t previous = 0;
  for (char16_t c : text) {
    // Adds a CR only where none precedes: "a\nb\r\nc" becomes "a\r\nb\r\nc".
    if (c == u'\n' && previous != u'\r') out.push_back(u'\r');
    out.push_back(c);
    previous = c;
  }
  return out;
}

std::u16string crlf_to_lf(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops a CR only when an LF follows; a lone CR stays in the text.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

int run_rewrap(const std::vector<std::string>& args) {
  // Stays empty until the option is seen, which lets the code tell a repeated --width from a
  // missing one.
  std::optional<std::int16_t> width;
  bool cut = false;
  bool sjis = false;
  std::vector<std::string> positional;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as positional. After "--" everything does, a second
    // "--" included.
    if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
      positional.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--cut") {
      cut = true;
    } else if (arg == "--sjis") {
      sjis = true;
    } else if (arg == "--width" || arg.rfind("--width=", 0) == 0) {
      if (width) throw UsageError("--width given more than once");
      if (arg == "--width") {
        if (i + 1 == args.size()) throw UsageError("--width needs a number (see kelkel-cli rewrap --help)");
        width = parse_width(args[++i]);
      } else {
        // 8 is the length of "--width=", so "--width=40" leaves "40"; "--width=" leaves an empty
        // text, which parse_width refuses.
        width = parse_width(std::string_view(arg).substr(8));
      }
    } else {
      throw UsageError("unknown option '" + arg + "' (see kelkel-cli rewrap --help)");
    }
  }
  if (!width) throw UsageError("missing --width N (see kelkel-cli rewrap --help)");
  if (positional.size() > 1) throw UsageError("too many arguments (see kelkel-cli rewrap --help)");

  // Read once the arguments have passed, so a usage error does not first wait for standard input.
  const std::string input = read_input(positional.empty() ? std::string() : positional[0]);
  const std::int16_t csw = cut ? kRewrapCutBlanks : kRewrapPlain;
  if (sjis) {
    write_output(cp932::encode(mojisuu_henkan_sub(cp932::decode(input), *width, csw)));
  } else {
    const std::u16string text = lf_to_crlf(utf8::to_utf16(input));
    write_output(utf8::from_utf16(crlf_to_lf(mojisuu_henkan_sub(text, *width, csw))));
  }
  return kExitOk;
}

}  // namespace

KEL_CLI_COMMAND("rewrap", "re-wrap a text to N full-width characters per line", kHelp, run_rewrap);

}  // namespace kel::cli
