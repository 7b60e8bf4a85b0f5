// Fuzz target for the MIME reading: any bytes as a mail file. The reading never fails and gives
// text the cut can take: no NUL characters and only CR LF line ends.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mime/mime_reading.h"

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
  const std::u16string text = kel::mime::read_MimeMail(std::string_view(reinterpret_cast<const char*>(data), size));
  for (std::size_t i = 0; i < text.size(); ++i) {
    check(text[i] != 0);
    if (text[i] == u'\r') check(i + 1 < text.size() && text[i + 1] == u'\n');
    if (text[i] == u'\n') check(i > 0 && text[i - 1] == u'\r');
  }
  return 0;
}
