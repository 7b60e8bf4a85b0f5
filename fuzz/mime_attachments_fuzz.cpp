// Fuzz target for the attachments of a kept original: any bytes as a mail. Listing never fails;
// each attachment's size is the length of its bytes, and the listing without the bytes names the
// same attachments with the same sizes and types.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "mime/attachments.h"

namespace {

#define check(ok) check_at((ok), __LINE__)
void check_at(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "property broken at %s:%d\n", __FILE__, line);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view mail(reinterpret_cast<const char*>(data), size);
  const auto with = kel::mime::list_Attachments(mail, true);
  const auto without = kel::mime::list_Attachments(mail, false);
  check(with.size() == without.size());
  for (std::size_t i = 0; i < with.size(); ++i) {
    check(with[i].size == with[i].data.size());
    check(without[i].data.empty());
    check(without[i].size == with[i].size);
    check(without[i].name == with[i].name);
    check(without[i].mime_type == with[i].mime_type);
  }
  return 0;
}
