#pragma once
// Pieces of the MIME reading tests: the reading of a mail split back into its header fields and
// its body.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "jcode/utf8.h"
#include "mime/mime_reading.h"

namespace kel::mime::testing {

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string u8(std::u16string_view text) { return utf8::from_utf16(text); }

struct Reading {
  std::u16string text;

  // The value of the first header line "name: value" (empty when there is none).
  std::string field(std::string_view name) const {
    const std::string t = "\r\n" + u8(text);
    const std::string key = "\r\n" + std::string(name) + ": ";
    const std::size_t end_of_header = t.find("\r\n\r\n");
    const std::size_t at = t.find(key);
    if (at == std::string::npos || at >= end_of_header) return {};
    const std::size_t start = at + key.size();
    return t.substr(start, t.find("\r\n", start) - start);
  }
  // Everything after the header block's empty line.
  std::string body() const {
    const std::string t = u8(text);
    const std::size_t at = t.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : t.substr(at + 4);
  }
  std::string first_body_line() const {
    const std::string b = body();
    return b.substr(0, b.find("\r\n"));
  }
};

inline Reading read(std::string_view bytes) { return Reading{read_MimeMail(bytes)}; }

}  // namespace kel::mime::testing
