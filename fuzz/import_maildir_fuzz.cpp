// Fuzz target for the maildir reader. The input makes the folder's entries: pieces separated by
// 0xFF, each a name (up to the first NUL; "/" becomes "_") and its content; a piece whose first
// byte is odd goes into cur/, else new/; content beginning with "L:" makes a symbolic link to the
// rest of it instead (which may lead anywhere, also out of the folder). Beside the folder lies a
// file with a secret. Checks: no crash, no hang, the secret is never read, no message over the
// limit is given, and every name shown is printable (no control character).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "import/mail_source.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSecret = "the secret outside the maildir";
constexpr std::int64_t kLimit = 4096;

const fs::path& base() {
  static const fs::path dir = [] {
    std::string templ = (fs::temp_directory_path() / "maildir-fuzz-XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    std::ofstream(fs::path(templ) / "secret", std::ios::binary) << kSecret;
    return fs::path(templ);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path md = base() / "Maildir";
  std::error_code ec;
  fs::remove_all(md, ec);
  fs::create_directories(md / "cur");
  fs::create_directories(md / "new");
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // A mail inside the folder may hold the secret's words too; only the file outside must never be read.
  if (input.find(kSecret) != std::string_view::npos) return 0;
  std::size_t at = 0;
  for (int n = 0; at <= input.size() && n < 16; ++n) {
    std::size_t end = input.find('\xff', at);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view piece = input.substr(at, end - at);
    at = end + 1;
    const std::size_t nul = piece.find('\0');
    std::string name(piece.substr(0, nul));
    const std::string_view content = nul == std::string_view::npos ? std::string_view() : piece.substr(nul + 1);
    for (char& c : name)
      if (c == '/') c = '_';
    if (name.empty() || name == "." || name == "..") name = "m" + std::to_string(n);
    const fs::path file = md / ((static_cast<unsigned char>(piece.empty() ? 0 : piece[0]) & 1) ? "cur" : "new") / name;
    if (content.starts_with("L:")) {
      fs::create_symlink(std::string(content.substr(2)), file, ec);
    } else {
      std::ofstream(file, std::ios::binary) << content;
    }
  }
  try {
    kel::MaildirReader reader(md, kLimit);
    std::string bytes;
    bool readable = true;
    while (reader.next(bytes, readable)) {
      if (bytes == kSecret) std::abort();
      if (static_cast<std::int64_t>(bytes.size()) > kLimit) std::abort();
      for (const char c : reader.current_name())
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    }
    (void)reader.notes();
  } catch (const kel::MailSourceError&) {
  }
  return 0;
}
