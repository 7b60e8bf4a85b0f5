#include "mime/attachments.h"

#include <gmime/gmime.h>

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

bool is_text(GMimeObject* part) {
  GMimeContentType* type = g_mime_object_get_content_type(part);
  return type == nullptr || g_mime_content_type_is_type(type, "text", "*");
}

struct Collector {
  bool with_data;
  std::vector<Attachment> found;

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

  void walk(GMimeObject* part) {
    if (!part) return;
    if (GMIME_IS_MULTIPART(part)) {
      GMimeMultipart* multi = GMIME_MULTIPART(part);
      const int n = g_mime_multipart_get_count(multi);
      for (int i = 0; i < n; ++i) walk(g_mime_multipart_get_part(multi, i));
      return;
    }
    if (GMIME_IS_MESSAGE_PART(part)) {
      GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
      std::string data;
      std::u16string name = name_of(part);
      if (inner) {
        Owned<GMimeStream> mem(g_mime_stream_mem_new());
        g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, mem.get());
        data = stream_bytes(mem.get());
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
    add(part, decoded_content(GMIME_PART(part)), std::move(name));
  }
};

// GMime reads lines ended by LF (or CR LF); a file of CR-only lines would be one long header.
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
  std::string normalized;
  if (message.find('\n') == std::string_view::npos && message.find('\r') != std::string_view::npos) {
    normalized = with_lf_lines(message);
    message = normalized;
  }
  // An mbox envelope line before the header is no header field.
  if (message.starts_with("From ")) {
    const std::size_t end = message.find('\n');
    message = end == std::string_view::npos ? std::string_view() : message.substr(end + 1);
  }
  Owned<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(message.data(), message.size()));
  Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
  Owned<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), nullptr));
  Collector collector{with_data, {}};
  if (parsed.get()) collector.walk(g_mime_message_get_mime_part(parsed.get()));
  return std::move(collector.found);
}

}  // namespace kel::mime
