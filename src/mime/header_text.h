#pragma once
// The text of one header field value as the message carries it (raw, possibly folded): folding
// removed and RFC 2047 encoded words decoded.
//
// Encoded words "=?charset?B|Q?text?=" are recognised anywhere in the value (also inside quotes
// and next to other characters, as mail programs write them). White space between two encoded
// words is dropped, and adjacent words of the same charset are decoded together, so a character
// split across two words comes back whole. The charset goes through decode_Charset (a language
// suffix "charset*lang" is ignored). Text outside encoded words may be raw 8-bit or JIS text; it
// is read by guess_Text. A word with an unknown encoding letter stays as written.

#include <string>
#include <string_view>

namespace kel::mime {

std::u16string decode_HeaderText(std::string_view raw);

}  // namespace kel::mime
