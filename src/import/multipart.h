#pragma once
// MIME multipart bodies of one fixed style: a body that holds "This is a multi-part message in MIME
// format." is reduced to the content of its first part that has a "Content-Transfer-Encoding: "
// line, up to the next boundary line beginning with "------=_NextPart". Everything else passes
// unchanged. The content is not decoded further.

#include <string>
#include <string_view>

namespace kel {

inline constexpr std::u16string_view kMultipartMarker = u"This is a multi-part message in MIME format.";
inline constexpr std::u16string_view kPartEncodingLine = u"Content-Transfer-Encoding: ";
inline constexpr std::u16string_view kPartHeaderEnd = u"\r\n\r\n";
inline constexpr std::u16string_view kNextPartBoundary = u"------=_NextPart";

// The body reduced to its first part: from just after the blank line that ends that part's header
// lines up to the next "------=_NextPart" (the line break before it included); when no boundary
// follows, up to the end of the body less its last character. An empty body gives "".
std::u16string take_FirstPart(std::u16string_view body);

}  // namespace kel
