// Fuzz target for the mail built from a record's fields: any bytes in any field, with the
// properties the export promises (header lines within the standard's length, the header ended by an
// empty line, no bare CR, and the mboxrd form leaving no unquoted "From " line in the message).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "export/mail_builder.h"
#include "export/mbox_format.h"

namespace {

#define check(ok) check_at((ok), __LINE__)
void check_at(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "property broken at %s:%d\n", __FILE__, line);
  std::abort();
}

// The input cut into fields at bytes 0xFF.
std::string_view take(std::string_view& rest) {
  const std::size_t end = rest.find('\xff');
  const std::string_view field = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  kel::mail_export::MailFields f;
  f.sender = take(rest);
  f.recipient = take(rest);
  f.cc = take(rest);
  f.subject = take(rest);
  if (rest.size() >= 6) {
    const auto* d = reinterpret_cast<const unsigned char*>(rest.data());
    f.date = kel::db::DateTime{
        100 + (d[0] << 8 | d[1]) % 9900, 1 + d[2] % 12, 1 + d[3] % 28, d[4] % 24, d[5] % 60, d[5] % 60};
  }
  f.body = take(rest);
  const std::string mail = kel::mail_export::build_Mail(f);

  const std::size_t header_end = mail.find("\n\n");
  check(header_end != std::string::npos);
  std::size_t begin = 0;
  while (begin <= header_end) {
    const std::size_t end = mail.find('\n', begin);
    check(end - begin <= 998);
    begin = end + 1;
  }
  check(mail.find('\r') == std::string::npos);
  check(mail.back() == '\n');

  std::string mbox;
  kel::mail_export::append_MboxMessage(mbox, kel::mail_export::mbox_Envelope(f.sender, f.date), mail);
  check(mbox.starts_with("From "));
  check(mbox.ends_with("\n\n"));
  // After the envelope, a line starting "From " is always quoted.
  check(mbox.find("\nFrom ", mbox.find('\n')) == std::string::npos);
  return 0;
}
