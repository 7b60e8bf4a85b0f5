#include "originals/original_text.h"

#include <vector>

#include "jcode/utf8.h"
#include "mime/charset_text.h"
#include "mime/header_text.h"

namespace kel::originals {
namespace {

struct HeaderField {
  std::string_view name;
  std::string value;  // unfolded: the line breaks before continuation lines removed
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Splits the header block off the mail: the fields, and where the body starts (after the empty
// line; the end when there is none).
std::vector<HeaderField> read_header(std::string_view mail, std::size_t& body_start) {
  std::vector<HeaderField> fields;
  std::size_t at = 0;
  body_start = mail.size();
  while (at < mail.size()) {
    std::size_t end = mail.find('\n', at);
    const std::size_t next = end == std::string_view::npos ? mail.size() : end + 1;
    if (end == std::string_view::npos) end = mail.size();
    std::string_view line = mail.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      body_start = next;
      return fields;
    }
    if (is_blank(line.front()) && !fields.empty()) {
      fields.back().value += line;  // a continuation line keeps its leading blank
    } else {
      const std::size_t colon = line.find(':');
      // A field name has no blanks: anything else (an mbox "From " line) is no field.
      if (colon == std::string_view::npos || line.substr(0, colon).find_first_of(" \t") != std::string_view::npos) {
        fields.push_back({{}, std::string(line)});  // not a field (an mbox "From " line): kept as it is
      } else {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && is_blank(value.front())) value.remove_prefix(1);
        fields.push_back({line.substr(0, colon), std::string(value)});
      }
    }
    at = next;
  }
  return fields;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The charset parameter of a Content-Type value ("" when it names none).
std::string charset_of(std::string_view content_type) {
  std::string lower(content_type);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const std::size_t at = lower.find("charset=");
  if (at == std::string::npos) return {};
  std::size_t begin = at + 8;
  if (begin < lower.size() && lower[begin] == '"') ++begin;
  std::size_t end = begin;
  while (end < lower.size() && lower[end] != '"' && lower[end] != ';' && !is_blank(lower[end])) ++end;
  return lower.substr(begin, end - begin);
}

void append_lf_text(std::u16string& out, std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      out.push_back(u'\n');
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (text[i] == u'\0') {
      out.push_back(u'\uFFFD');  // a text view and the clipboard end a text at a NUL
    } else {
      out.push_back(text[i]);
    }
  }
}

}  // namespace

std::u16string reading_Text(std::string_view original) {
  std::size_t body_start = 0;
  const std::vector<HeaderField> fields = read_header(original, body_start);
  std::string charset;
  bool multipart = false;
  for (const HeaderField& f : fields) {
    if (!equals_ignoring_case(f.name, "content-type")) continue;
    charset = charset_of(f.value);
    std::string_view type = f.value;
    multipart = type.size() >= 10 && equals_ignoring_case(type.substr(0, 10), "multipart/");
    break;
  }
  std::u16string out;
  for (const HeaderField& f : fields) {
    if (f.name.empty()) {
      append_lf_text(out, mime::guess_Text(f.value));
    } else {
      out += utf8::to_utf16(std::string(f.name));
      out += u": ";
      append_lf_text(out, mime::decode_HeaderText(f.value, multipart ? std::string_view{} : charset));
    }
    out.push_back(u'\n');
  }
  if (body_start >= original.size()) return out;
  out.push_back(u'\n');
  const std::string_view body = original.substr(body_start);
  // A multipart body's parts each declare their own charset; the whole reads best as recognised.
  append_lf_text(out, !multipart && !charset.empty() ? mime::decode_Charset(body, charset) : mime::guess_Text(body));
  return out;
}

}  // namespace kel::originals
