#include "mime/attachments.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <optional>

#include "mime/charset_text.h"
#include "mime/header_text.h"

namespace kel::mime {
namespace {

template <typename T>
class Owned {
 public:
  explicit Owned(T* p) : p_(p) {}
  ~Owned() {
    if (p_) g_object_unref(p_);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T* get() const { return p_; }

 private:
  T* p_;
};

std::string stream_bytes(GMimeStream* mem) {
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
  return array ? std::string(reinterpret_cast<const char*>(array->data), array->len) : std::string();
}

std::string decoded_content(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return {};
  Owned<GMimeStream> mem(g_mime_stream_mem_new());
  g_mime_data_wrapper_write_to_stream(content, mem.get());
  return stream_bytes(mem.get());
}

std::string mime_type_of(GMimeObject* part) {
  GMimeContentType* type = g_mime_object_get_content_type(part);
  char* text = type ? g_mime_content_type_get_mime_type(type) : nullptr;
  std::string result = text ? text : "application/octet-stream";
  g_free(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

std::u16string name_of(GMimeObject* part) {
  const char* name = GMIME_IS_PART(part) ? g_mime_part_get_filename(GMIME_PART(part)) : nullptr;
  if (!name) {
    GMimeContentDisposition* d = g_mime_object_get_content_disposition(part);
    if (d) name = g_mime_content_disposition_get_parameter(d, "filename");
  }
  if (!name) name = g_mime_object_get_content_type_parameter(part, "name");
  return name ? decode_HeaderText(name) : std::u16string();
}

// ---- The raw bytes of the parts, for what must come out as it was received: an attached message
// (GMime would write it anew, with its own line ends and folding) and a part without a transfer
// encoding. The raw body of a multipart is cut at its boundary lines as RFC 2046 puts them: the
// line break before a delimiter line belongs to the delimiter; a last part without its closing
// delimiter runs to the end of its multipart; at the end of the mail its last line break is left
// out, as the missing delimiter's.

// Where the body of an entity (its header block and the empty line after it) starts.
std::size_t body_start(std::string_view entity) {
  std::size_t at = 0;
  while (at < entity.size()) {
    const std::size_t end = entity.find('\n', at);
    if (end == std::string_view::npos) return entity.size();
    const std::size_t length = end - at - (end > at && entity[end - 1] == '\r' ? 1 : 0);
    if (length == 0) return end + 1;
    at = end + 1;
  }
  return entity.size();
}

std::string_view without_last_line_break(std::string_view text) {
  if (text.ends_with("\r\n")) return text.substr(0, text.size() - 2);
  if (text.ends_with("\n")) return text.substr(0, text.size() - 1);
  return text;
}

struct RawPart {
  std::string_view bytes;    // with its header block
  bool at_mail_end = false;  // runs to the end of the mail (no delimiter after it)
};

// The raw parts of a multipart's raw body (`at_mail_end`: the body runs to the end of the mail);
// empty when no delimiter line is found.
std::vector<RawPart> raw_parts(std::string_view body, std::string_view boundary, bool at_mail_end) {
  std::vector<RawPart> parts;
  if (boundary.empty()) return parts;
  const std::string delimiter = "--" + std::string(boundary);
  std::size_t part_begin = std::string_view::npos;  // after the current delimiter line
  std::size_t at = 0;
  while (at <= body.size()) {
    const std::size_t end = body.find('\n', at);
    const std::size_t line_end = end == std::string_view::npos ? body.size() : end;
    std::string_view line = body.substr(at, line_end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with(delimiter)) {
      std::string_view rest = line.substr(delimiter.size());
      const bool closing = rest.starts_with("--");
      if (closing) rest.remove_prefix(2);
      if (rest.find_first_not_of(" \t") == std::string_view::npos) {
        if (part_begin != std::string_view::npos) {
          // The line break before this delimiter line is the delimiter's.
          std::size_t content_end = at;
          if (content_end > part_begin && body[content_end - 1] == '\n') --content_end;
          if (content_end > part_begin && body[content_end - 1] == '\r') --content_end;
          parts.push_back({body.substr(part_begin, std::max(content_end, part_begin) - part_begin), false});
        }
        if (closing) return parts;
        part_begin = end == std::string_view::npos ? body.size() : end + 1;
      }
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  if (part_begin != std::string_view::npos) {
    const std::string_view rest = body.substr(part_begin);
    parts.push_back({at_mail_end ? without_last_line_break(rest) : rest, at_mail_end});
  }
  return parts;
}

bool without_transfer_encoding(GMimePart* part) {
  switch (g_mime_part_get_content_encoding(part)) {
    case GMIME_CONTENT_ENCODING_DEFAULT:
    case GMIME_CONTENT_ENCODING_7BIT:
    case GMIME_CONTENT_ENCODING_8BIT:
    case GMIME_CONTENT_ENCODING_BINARY:
      return true;
    default:
      return false;
  }
}

// uudecode of a raw part body, for the "begin" line that a mail program folded like a header
// (a long file name in encoded words): the folded lines belong to the begin line, not to the data.
// Lines up to "end" (or the last one); a line's first character gives its length.
std::string uudecode_folded(std::string_view body) {
  std::string out;
  std::size_t at = 0;
  bool begun = false;
  while (at < body.size()) {
    std::size_t end = body.find('\n', at);
    if (end == std::string_view::npos) end = body.size();
    std::string_view line = body.substr(at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!begun) {
      begun = line.starts_with("begin ");
      continue;
    }
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && out.empty()) continue;  // the begin line folded
    if (line == "end") break;
    if (line.empty()) continue;
    const std::size_t length = static_cast<std::size_t>((line[0] - ' ') & 0x3F);
    std::size_t produced = 0;
    for (std::size_t i = 1; i < line.size() && produced < length; i += 4) {
      unsigned char c[4];
      for (std::size_t k = 0; k < 4; ++k)
        c[k] = i + k < line.size() ? static_cast<unsigned char>((line[i + k] - ' ') & 0x3F) : 0;
      const unsigned char bytes[3] = {static_cast<unsigned char>(c[0] << 2 | c[1] >> 4),
                                      static_cast<unsigned char>(c[1] << 4 | c[2] >> 2),
                                      static_cast<unsigned char>(c[2] << 6 | c[3])};
      for (unsigned char b : bytes) {
        if (produced == length) break;
        out.push_back(static_cast<char>(b));
        ++produced;
      }
    }
  }
  return out;
}

bool is_uuencoded(GMimePart* part) { return g_mime_part_get_content_encoding(part) == GMIME_CONTENT_ENCODING_UUENCODE; }

bool is_text(GMimeObject* part) {
  GMimeContentType* type = g_mime_object_get_content_type(part);
  return type == nullptr || g_mime_content_type_is_type(type, "text", "*");
}

struct Collector {
  bool with_data;
  std::string_view parsed;    // the text GMime read
  std::string_view original;  // the mail's bytes: the same length, lines ended by CR where parsed has LF
  std::vector<Attachment> found;

  // The bytes of the mail at the place of `piece` of the parsed text.
  std::string received(std::string_view piece) const {
    return std::string(original.substr(static_cast<std::size_t>(piece.data() - parsed.data()), piece.size()));
  }

  void add(GMimeObject* part, std::string data, std::u16string name) {
    Attachment a;
    a.name = std::move(name);
    a.mime_type = mime_type_of(part);
    a.size = data.size();
    if (with_data) a.data = std::move(data);
    GMimeContentDisposition* d = g_mime_object_get_content_disposition(part);
    a.shown_inline = d == nullptr || !g_mime_content_disposition_is_attachment(d);
    found.push_back(std::move(a));
  }

  // `raw`: the raw body of `part` in the mail (after its header block), when it is known;
  // `at_mail_end`: it runs to the end of the mail.
  void walk(GMimeObject* part, std::optional<std::string_view> raw, bool at_mail_end) {
    if (!part) return;
    if (GMIME_IS_MULTIPART(part)) {
      GMimeMultipart* multi = GMIME_MULTIPART(part);
      const int n = g_mime_multipart_get_count(multi);
      std::vector<RawPart> pieces;
      if (raw) {
        const char* boundary = g_mime_multipart_get_boundary(multi);
        pieces = raw_parts(*raw, boundary ? boundary : "", at_mail_end);
      }
      // The raw parts count only when they are the parts GMime found.
      const bool known = pieces.size() == static_cast<std::size_t>(n);
      for (int i = 0; i < n; ++i) {
        std::optional<std::string_view> child;
        bool child_at_end = false;
        if (known) {
          const RawPart& piece = pieces[static_cast<std::size_t>(i)];
          child = piece.bytes.substr(body_start(piece.bytes));
          child_at_end = piece.at_mail_end;
        }
        walk(g_mime_multipart_get_part(multi, i), child, child_at_end);
      }
      return;
    }
    if (GMIME_IS_MESSAGE_PART(part)) {
      GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
      std::string data;
      std::u16string name = name_of(part);
      if (inner) {
        if (raw) {
          data = received(*raw);  // the attached mail as it was received
        } else {
          Owned<GMimeStream> mem(g_mime_stream_mem_new());
          g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, mem.get());
          data = stream_bytes(mem.get());
        }
        if (name.empty()) {
          const char* subject = g_mime_object_get_header(GMIME_OBJECT(inner), "Subject");
          if (subject) name = decode_HeaderText(subject);
          if (!name.empty()) name += u".eml";
        }
      }
      add(part, std::move(data), std::move(name));
      return;
    }
    if (!GMIME_IS_PART(part)) return;
    GMimeContentDisposition* d = g_mime_object_get_content_disposition(part);
    const bool marked = d && g_mime_content_disposition_is_attachment(d);
    std::u16string name = name_of(part);
    // A text part without a name and without the attachment mark is the text a reader shows.
    if (!marked && name.empty() && is_text(part)) return;
    std::string data =
        raw && without_transfer_encoding(GMIME_PART(part)) ? received(*raw) : decoded_content(GMIME_PART(part));
    // GMime reads the lines of a folded begin line as data and gives nothing.
    if (data.empty() && raw && is_uuencoded(GMIME_PART(part))) data = uudecode_folded(*raw);
    add(part, std::move(data), std::move(name));
  }
};

// GMime reads lines ended by LF (or CR LF); a file of CR-only lines would be one long header. The
// lone CRs become LF, so the text keeps its length and a place in it is a place in the mail.
bool has_lone_cr(std::string_view bytes) {
  for (std::size_t i = bytes.find('\r'); i != std::string_view::npos; i = bytes.find('\r', i + 1))
    if (i + 1 >= bytes.size() || bytes[i + 1] != '\n') return true;
  return false;
}

std::string with_lf_lines(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out.push_back(bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n') ? '\n' : bytes[i]);
  }
  return out;
}

}  // namespace

std::vector<Attachment> list_Attachments(std::string_view message, bool with_data) {
  ensure_GMime();
  std::string_view original = message;
  std::string normalized;
  if (has_lone_cr(message)) {
    normalized = with_lf_lines(message);
    message = normalized;
  }
  // An mbox envelope line before the header is no header field.
  if (message.starts_with("From ")) {
    const std::size_t end = message.find('\n');
    message = end == std::string_view::npos ? std::string_view() : message.substr(end + 1);
    original = original.substr(original.size() - message.size());
  }
  Owned<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(message.data(), message.size()));
  Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
  Owned<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), nullptr));
  Collector collector{with_data, message, original, {}};
  if (parsed.get())
    collector.walk(g_mime_message_get_mime_part(parsed.get()), message.substr(body_start(message)), true);
  return std::move(collector.found);
}

}  // namespace kel::mime
