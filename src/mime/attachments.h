#pragma once
// The attachments of a mail as it was received (its original bytes), read by GMime: every leaf
// part that is not the text a reader shows (a part marked as attachment, a part with a file name,
// a part that is not text such as an inline image of a multipart/related), in the order of the
// message, nested multiparts included; an attached message (message/rfc822) is one attachment of
// its own (its bytes as a mail file, as they were received), not taken apart.
//
// Names come decoded: RFC 2231 parameters (with their charset and continuations) by GMime, RFC 2047
// encoded words (also where a mail program put them into a quoted parameter) by decode_HeaderText.
// The content is decoded from its transfer encoding (Base64, quoted-printable, uuencode); a part
// without one is its bytes between the boundaries as they were received (the line break before a
// boundary line is the boundary's). Never throws; bytes that are no message give no attachments.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kel::mime {

struct Attachment {
  std::u16string name;        // as the mail names it, decoded; empty when it names none
  std::string mime_type;      // "image/png", lower case
  std::size_t size = 0;       // decoded bytes
  std::string data;           // the decoded bytes, when asked for
  bool shown_inline = false;  // disposition inline or no disposition (an image inside the text)
};

std::vector<Attachment> list_Attachments(std::string_view message, bool with_data);

}  // namespace kel::mime
