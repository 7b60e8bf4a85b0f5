#pragma once
// The MIME reading of a mail file: the message is parsed by GMime and written out as the plain
// text that an import format's rules cut.
//
// The text is the message's own header fields, one per line ("Name: value", folding removed,
// encoded words decoded by decode_HeaderText, control characters made blanks), From, To, Cc,
// Subject and Date first (named so), the other fields after them in the mail's order; then an
// empty line and the body as text:
//  - the first text/plain part that is not an attachment (in multipart/alternative the plain
//    alternative; the HTML one only when there is no plain one), later inline text/plain parts
//    after it, each separated by an empty line; a message with only HTML gets the HTML's text;
//  - transfer encodings (Base64, quoted-printable, uuencode) undone by GMime; the declared charset
//    converted (decode_Charset), undeclared text guessed;
//    a multipart/alternative whose plain text falls short of its HTML's text (a stub, or much
//    shorter: plain_FallsShort) gives the HTML's text instead, as a mail reader shows it;
//  - then each forwarded mail (a message/rfc822 part, attached or inline) after an empty line and
//    the line kForwardedMarker: its From, Date and Subject, an empty line and its text, read by
//    these same rules; and each text/plain attachment after an empty line and the line
//    kAttachedTextMarker + name + " ----": its text; in the mail's order;
//  - then, after an empty line, one line "添付ファイル: name" per attachment (a part with a file
//    name or an attachment disposition, and attached messages) of the mail itself, not its
//    content; these lines come after everything else.
// Lines end with CR LF. Characters outside Shift JIS stay as they are. NUL characters are dropped.
// A leading mbox "From " line and a UTF-8 byte order mark are skipped. Input that GMime cannot read
// as a message at all comes back as guessed text, line ends made CR LF. Never throws for any input.

#include <string>
#include <string_view>

namespace kel::mime {

inline constexpr std::u16string_view kAttachmentLabel = u"添付ファイル: ";
inline constexpr std::u16string_view kForwardedMarker = u"---- 転送されたメール ----";
inline constexpr std::u16string_view kAttachedTextMarker = u"---- 添付テキスト: ";

std::u16string read_MimeMail(std::string_view bytes);

}  // namespace kel::mime
