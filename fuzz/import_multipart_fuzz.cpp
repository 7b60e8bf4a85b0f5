// Fuzz target for take_FirstPart: any Shift JIS body; the result is the body itself or one piece
// of it, as the rule describes.

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "import/multipart.h"
#include "jcode/cp932.h"

namespace {

// Aborts with the line of the broken property.
#define check(ok) check_at((ok), __LINE__)
void check_at(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "property broken at %s:%d\n", __FILE__, line);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string body = kel::cp932::decode(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::u16string part = kel::take_FirstPart(body);
  check(part.size() <= body.size());
  const std::size_t marker = body.find(kel::kMultipartMarker);
  const std::size_t encoding = body.find(kel::kPartEncodingLine);
  const std::size_t header_end =
      encoding == std::u16string::npos ? std::u16string::npos : body.find(kel::kPartHeaderEnd, encoding);
  if (marker == std::u16string::npos || header_end == std::u16string::npos) {
    check(part == body);
    return 0;
  }
  // The content from the part header's blank line: up to the next boundary, or to the end less
  // the last character; never a boundary inside.
  const std::size_t start = header_end + kel::kPartHeaderEnd.size();
  check(body.compare(start, part.size(), part) == 0);
  check(part.find(kel::kNextPartBoundary) == std::u16string::npos);
  const std::size_t boundary = body.find(kel::kNextPartBoundary, start);
  if (boundary != std::u16string::npos) {
    check(start + part.size() == boundary);
  } else {
    check(start >= body.size() ? part.empty() : start + part.size() == body.size() - 1);
  }
  return 0;
}
