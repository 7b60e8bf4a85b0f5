#include "import/multipart.h"

namespace kel {

std::u16string take_FirstPart(std::u16string_view body) {
  constexpr std::size_t npos = std::u16string_view::npos;
  if (body.empty()) return {};
  if (body.find(kMultipartMarker) == npos) return std::u16string(body);
  const std::size_t s = body.find(kPartEncodingLine);
  if (s == npos) return std::u16string(body);
  const std::size_t b = body.find(kPartHeaderEnd, s);
  if (b == npos) return std::u16string(body);
  const std::size_t content = b + kPartHeaderEnd.size();
  std::size_t e = body.find(kNextPartBoundary, content);
  // Without a boundary the content runs to the body's length counted from 1, which leaves out the
  // last character.
  if (e == npos) e = body.size() - 1;
  if (e <= content) return {};
  return std::u16string(body.substr(content, e - content));
}

}  // namespace kel
