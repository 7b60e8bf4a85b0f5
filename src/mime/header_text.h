#pragma once
// The text of one header field value as the message carries it (raw, possibly folded): folding
// removed and RFC 2047 encoded words decoded.
//
// Encoded words "=?charset?B|Q?text?=" are recognised anywhere in the value (also inside quotes
// and next to other characters, as mail programs write them). White space between two encoded
// words is dropped, and adjacent words of the same charset are decoded together, so a character
// split across two words comes back whole. The charset goes through decode_Charset (a language
// suffix "charset*lang" is ignored). Text outside encoded words may be raw 8-bit or JIS text; it
// is read as UTF-8 when it is valid UTF-8, else in `raw_charset` when one is given (the charset the
// message declares for its text, which raw header bytes usually share), else by guess_Text. A word
// with an unknown encoding letter stays as written; blanks inside a word's text are tolerated (some
// mail programs write them), line breaks are not.

#include <string>
#include <string_view>

namespace kel::mime {

std::u16string decode_HeaderText(std::string_view raw, std::string_view raw_charset = {});

}  // namespace kel::mime
