#pragma once
// The kept original of a mail as text for reading: the header fields one per line, unfolded, with
// their encoded words decoded (so every header can be read as the sender's program wrote it);
// then an empty line and the rest of the mail as it was received (the body with its MIME
// boundaries and transfer encodings untouched), read in the charset the mail declares for its
// text, else as guess_Text recognises it. Line ends are LF; a NUL byte reads as U+FFFD. Never fails.

#include <string>
#include <string_view>

namespace kel::originals {

std::u16string reading_Text(std::string_view original);

}  // namespace kel::originals
