#include "mime/mime_reading.h"

#include <gmime/gmime.h>

#include <cstring>
#include <vector>

#include "mime/alternative_choice.h"
#include "mime/charset_text.h"
#include "mime/header_text.h"
#include "mime/html_text.h"

namespace kel::mime {
namespace {

// Owns one GObject reference.
template <typename T>
class Ref {
 public:
  explicit Ref(T* p = nullptr) : p_(p) {}
  ~Ref() {
    if (p_) g_object_unref(p_);
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* get() const { return p_; }
  T* release() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_;
};

// Lone LF and lone CR become CR LF; NUL characters are dropped.
void append_lines(std::u16string& out, std::u16string_view text) {
  // Room for the whole text at once (a lone LF gains a CR): a large body is not copied again
  // each time the string outgrows its storage.
  std::size_t lone_lf = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) ++lone_lf;
  if (out.capacity() < out.size() + text.size() + lone_lf) out.reserve(out.size() + text.size() + lone_lf + 64);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      out += u"\r\n";
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (c == u'\n') {
      out += u"\r\n";
    } else if (c != 0) {
      out.push_back(c);
    }
  }
}

// A header value on one line: control characters become blanks, NUL is dropped.
void append_field_value(std::u16string& out, std::u16string_view value) {
  std::size_t b = 0;
  while (b < value.size() && (value[b] == u' ' || value[b] == u'\t')) ++b;
  for (std::size_t i = b; i < value.size(); ++i) {
    const char16_t c = value[i];
    if (c == 0) continue;
    out.push_back(c < 0x20 || c == 0x7F ? u' ' : c);
  }
}

bool is_type(GMimeContentType* type, const char* major, const char* minor) {
  return type && g_mime_content_type_is_type(type, major, minor);
}

// True when the part's own Content-Type field is there but names no type/subtype ("text plain").
bool has_broken_type(GMimeObject* part) {
  const char* raw = g_mime_object_get_header(part, "Content-Type");
  if (!raw) return false;
  const char* end = std::strchr(raw, ';');
  const std::string_view type(raw, end ? static_cast<std::size_t>(end - raw) : std::strlen(raw));
  return type.find('/') == std::string_view::npos;
}

// A part marked as attachment, or a named part that is not text (a named text part shown inline
// is read as text).
bool is_attachment(GMimeObject* part) {
  GMimeContentDisposition* d = g_mime_object_get_content_disposition(part);
  if (d && g_mime_content_disposition_is_attachment(d)) return true;
  if (is_type(g_mime_object_get_content_type(part), "text", "*")) return false;
  return GMIME_IS_PART(part) && g_mime_part_get_filename(GMIME_PART(part)) != nullptr;
}

// The decoded content of a leaf part (transfer encoding undone), in a memory stream (none when
// the part has no content).
Ref<GMimeStream> part_content(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return Ref<GMimeStream>();
  Ref<GMimeStream> mem(g_mime_stream_mem_new());
  g_mime_data_wrapper_write_to_stream(content, mem.get());
  return Ref<GMimeStream>(mem.release());
}

std::u16string part_text(GMimePart* part) {
  // Read where GMime decoded it: the content is not copied once more.
  const Ref<GMimeStream> content = part_content(part);
  GByteArray* array = content ? g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(content.get())) : nullptr;
  const std::string_view bytes =
      array ? std::string_view(reinterpret_cast<const char*>(array->data), array->len) : std::string_view();
  const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
  std::u16string text = charset ? decode_Charset(bytes, charset) : guess_Text(bytes);
  if (is_type(g_mime_object_get_content_type(GMIME_OBJECT(part)), "text", "html")) text = text_Of_Html(text);
  return text;
}

std::u16string attachment_name(GMimeObject* part) {
  const char* name = GMIME_IS_PART(part) ? g_mime_part_get_filename(GMIME_PART(part)) : nullptr;
  if (!name) {
    GMimeContentDisposition* d = g_mime_object_get_content_disposition(part);
    if (d) name = g_mime_content_disposition_get_parameter(d, "filename");
  }
  if (!name) name = g_mime_object_get_content_type_parameter(part, "name");
  if (name) {
    // GMime hands back UTF-8; a name it could not decode still holds encoded words.
    return decode_HeaderText(name);
  }
  GMimeContentType* type = g_mime_object_get_content_type(part);
  char* mime_type = type ? g_mime_content_type_get_mime_type(type) : nullptr;
  std::u16string text = mime_type ? decode_HeaderText(mime_type) : std::u16string(u"application/octet-stream");
  g_free(mime_type);
  return text;
}

struct BodyParts {
  std::vector<GMimePart*> texts;         // text/plain (or the HTML of an alternative whose plain text falls short)
  GMimePart* html = nullptr;             // the first inline HTML part, used when there is no text
  std::vector<GMimeObject*> appendices;  // forwarded mails and text attachments, in the mail's order
  std::vector<GMimeObject*> attachments;
};

bool is_text_part(GMimeObject* obj, const char* subtype) {
  return obj && GMIME_IS_PART(obj) && is_type(g_mime_object_get_content_type(obj), "text", subtype);
}

// The HTML part an alternative child shows: the child itself, or the root (first part) of a
// multipart/related child.
GMimePart* html_of(GMimeObject* child) {
  if (is_text_part(child, "html")) return GMIME_PART(child);
  if (GMIME_IS_MULTIPART(child) && is_type(g_mime_object_get_content_type(child), "multipart", "related") &&
      g_mime_multipart_get_count(GMIME_MULTIPART(child)) > 0) {
    GMimeObject* root = g_mime_multipart_get_part(GMIME_MULTIPART(child), 0);
    if (is_text_part(root, "html")) return GMIME_PART(root);
  }
  return nullptr;
}

struct AlternativeChoice {
  GMimeObject* shown = nullptr;
  GMimePart* html = nullptr;  // set when the HTML is read as the text (the plain one falls short)
};

// The child of a multipart/alternative a mail reader shows: its first text/plain child, unless
// that falls short of the HTML child's text (plain_FallsShort); without a plain child the last
// child (the richest, by the standard's order).
AlternativeChoice choose_alternative(GMimeMultipart* alt) {
  const int n = g_mime_multipart_get_count(alt);
  GMimeObject* plain = nullptr;
  GMimeObject* html_child = nullptr;
  GMimePart* html = nullptr;
  for (int i = 0; i < n; ++i) {
    GMimeObject* child = g_mime_multipart_get_part(alt, i);
    if (!plain && is_text_part(child, "plain")) plain = child;
    if (!html && (html = html_of(child))) html_child = child;
  }
  if (!plain) return {n > 0 ? g_mime_multipart_get_part(alt, n - 1) : nullptr, nullptr};
  if (html && plain_FallsShort(part_text(GMIME_PART(plain)), part_text(html))) return {html_child, html};
  return {plain, nullptr};
}

// Walks the tree without recursion (nesting can be very deep in broken mail).
void collect(GMimeObject* root, BodyParts& parts) {
  std::vector<GMimeObject*> stack{root};
  while (!stack.empty()) {
    GMimeObject* obj = stack.back();
    stack.pop_back();
    if (!obj) continue;
    if (GMIME_IS_MULTIPART(obj)) {
      GMimeMultipart* mp = GMIME_MULTIPART(obj);
      if (is_type(g_mime_object_get_content_type(obj), "multipart", "alternative")) {
        const AlternativeChoice choice = choose_alternative(mp);
        if (!choice.html) {
          stack.push_back(choice.shown);
          continue;
        }
        parts.texts.push_back(choice.html);
        if (choice.shown == GMIME_OBJECT(choice.html)) continue;
        // The related parts beside the HTML (inline images) are read as before.
        mp = GMIME_MULTIPART(choice.shown);
        for (int i = g_mime_multipart_get_count(mp) - 1; i >= 1; --i) stack.push_back(g_mime_multipart_get_part(mp, i));
        continue;
      }
      for (int i = g_mime_multipart_get_count(mp) - 1; i >= 0; --i) stack.push_back(g_mime_multipart_get_part(mp, i));
      continue;
    }
    if (GMIME_IS_MESSAGE_PART(obj)) {
      parts.attachments.push_back(obj);
      parts.appendices.push_back(obj);
      continue;
    }
    if (!GMIME_IS_PART(obj)) continue;
    GMimePart* part = GMIME_PART(obj);
    GMimeContentType* type = g_mime_object_get_content_type(obj);
    if (has_broken_type(obj)) {
      // A Content-Type that is no type/subtype means plain text (RFC 2045, 5.2).
      parts.texts.push_back(part);
      continue;
    }
    if (is_attachment(obj)) {
      parts.attachments.push_back(obj);
      if (is_type(type, "text", "plain")) parts.appendices.push_back(obj);
    } else if (is_type(type, "text", "plain") || !type) {
      parts.texts.push_back(part);
    } else if (is_type(type, "text", "html")) {
      if (!parts.html) parts.html = part;
    } else if (!is_type(type, "text", "*")) {
      // Unnamed inline binary parts (images in related HTML) are listed like attachments.
      if (!is_type(type, "message", "*") && !is_type(type, "multipart", "*")) parts.attachments.push_back(obj);
    }
  }
}

// The fields a person reads, which the reading puts first, named in their usual letter case: a rule
// that searches "Date: " then finds the mail's own Date: (also one written "DATE:"), not
// Resent-Date: or a later field that ends the same way.
const char* principal_name(const char* name) {
  for (const char* p : {"From", "To", "Cc", "Subject", "Date"})
    if (g_ascii_strcasecmp(name, p) == 0) return p;
  return nullptr;
}

// One line "Name: value" per field: the principal fields (when `principal`) or the others, in the
// mail's order. Raw 8-bit text in a field is read in `charset` (see decode_HeaderText).
void append_fields(std::u16string& out, GMimeHeaderList* headers, bool principal, std::string_view charset) {
  const int count = headers ? g_mime_header_list_get_count(headers) : 0;
  for (int i = 0; i < count; ++i) {
    GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
    const char* name = g_mime_header_get_name(header);
    if (!name) continue;
    const char* canonical = principal_name(name);
    if ((canonical != nullptr) != principal) continue;
    append_field_value(out, guess_Text(canonical ? canonical : name));
    out += u": ";
    const char* raw = g_mime_header_get_raw_value(header);
    if (raw) append_field_value(out, decode_HeaderText(raw, charset));
    out += u"\r\n";
  }
}

// The charset the message declares for its text: that of its first text part, else of its top
// part (empty when none).
std::string declared_charset(GMimeObject* root, const BodyParts& parts) {
  GMimeObject* source = !parts.texts.empty() ? GMIME_OBJECT(parts.texts.front())
                        : parts.html         ? GMIME_OBJECT(parts.html)
                                             : root;
  const char* charset = source ? g_mime_object_get_content_type_parameter(source, "charset") : nullptr;
  if (!charset && root) charset = g_mime_object_get_content_type_parameter(root, "charset");
  return charset ? charset : "";
}

// A forwarded mail's fields a person reads, in this order, each when the mail has it.
void append_forwarded_fields(std::u16string& out, GMimeHeaderList* headers, std::string_view charset) {
  const int count = headers ? g_mime_header_list_get_count(headers) : 0;
  for (const char* wanted : {"From", "Date", "Subject"}) {
    for (int i = 0; i < count; ++i) {
      GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
      const char* name = g_mime_header_get_name(header);
      if (!name || g_ascii_strcasecmp(name, wanted) != 0) continue;
      out += guess_Text(wanted);
      out += u": ";
      const char* raw = g_mime_header_get_raw_value(header);
      if (raw) append_field_value(out, decode_HeaderText(raw, charset));
      out += u"\r\n";
      break;
    }
  }
}

// Forwarded mails inside forwarded mails are read this deep; deeper ones show their fields only.
constexpr int kMaxForwardDepth = 8;

void append_body(std::u16string& out, const BodyParts& parts, int depth);

// A forwarded mail under its marker line: its From, Date and Subject, an empty line, its text.
void append_forwarded(std::u16string& out, GMimeMessagePart* part, int depth) {
  out += kForwardedMarker;
  out += u"\r\n";
  GMimeMessage* message = g_mime_message_part_get_message(part);
  if (!message) return;
  GMimeObject* root = g_mime_message_get_mime_part(message);
  BodyParts parts;
  if (depth < kMaxForwardDepth) collect(root, parts);
  append_forwarded_fields(out, g_mime_object_get_header_list(GMIME_OBJECT(message)), declared_charset(root, parts));
  out += u"\r\n";
  if (depth < kMaxForwardDepth) append_body(out, parts, depth + 1);
}

// A text attachment under its marker line.
void append_attached_text(std::u16string& out, GMimeObject* part) {
  out += kAttachedTextMarker;
  append_field_value(out, attachment_name(part));
  out += u" ----\r\n";
  append_lines(out, part_text(GMIME_PART(part)));
  if (!out.ends_with(u"\r\n")) out += u"\r\n";
}

// The text of a message: its text parts (or its HTML's text), then its forwarded mails and text
// attachments, each after an empty line.
void append_body(std::u16string& out, const BodyParts& parts, int depth) {
  const std::size_t start = out.size();
  bool first = true;
  for (GMimePart* part : parts.texts) {
    std::u16string text = part_text(part);
    if (!first) {
      if (text.find_first_not_of(u" \t\r\n") == std::u16string::npos) continue;
      out += u"\r\n";
    }
    append_lines(out, text);
    if (!out.ends_with(u"\r\n")) out += u"\r\n";
    first = false;
  }
  if (parts.texts.empty() && parts.html) {
    append_lines(out, part_text(parts.html));
    out += u"\r\n";
  }
  for (GMimeObject* appendix : parts.appendices) {
    if (out.size() > start && !out.ends_with(u"\r\n\r\n")) out += u"\r\n";
    if (GMIME_IS_MESSAGE_PART(appendix))
      append_forwarded(out, GMIME_MESSAGE_PART(appendix), depth);
    else
      append_attached_text(out, appendix);
  }
}

std::u16string fallback_text(std::string_view bytes) {
  std::u16string out;
  append_lines(out, guess_Text(bytes));
  return out;
}

// True when the bytes hold a CR that is not followed by LF (old Macintosh line ends).
bool has_lone_cr(std::string_view bytes) {
  for (std::size_t i = bytes.find('\r'); i != std::string_view::npos; i = bytes.find('\r', i + 1))
    if (i + 1 >= bytes.size() || bytes[i + 1] != '\n') return true;
  return false;
}

// True when most lines end with LF alone but some with CR LF. GMime takes the line end of a
// boundary line for the line end of the content before it, so such content would lose its last
// character before a boundary line ended by CR LF. (A mail of CR LF lines with a few LF-only ones
// reads right as it is.)
bool has_mixed_line_ends(std::string_view bytes) {
  std::size_t crlf = 0, lf = 0;
  for (std::size_t i = bytes.find('\n'); i != std::string_view::npos; i = bytes.find('\n', i + 1))
    ++(i > 0 && bytes[i - 1] == '\r' ? crlf : lf);
  return crlf > 0 && lf > crlf;
}

// Every line end becomes LF (GMime reads LF and CR LF line ends only, each mail in one style).
std::string to_lf_lines(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r') {
      out.push_back(bytes[i]);
    } else if (i + 1 >= bytes.size() || bytes[i + 1] != '\n') {
      out.push_back('\n');
    }
  }
  return out;
}

std::string_view skip_envelope(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (bytes.starts_with("From ")) {
    const std::size_t lf = bytes.find('\n');
    bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
  }
  return bytes;
}

}  // namespace

std::u16string read_MimeMail(std::string_view bytes) {
  ensure_GMime();
  std::string normalized;
  if (has_lone_cr(bytes) || has_mixed_line_ends(bytes)) {
    normalized = to_lf_lines(bytes);
    bytes = normalized;
  }
  bytes = skip_envelope(bytes);
  // GMime reads the caller's bytes where they are: the array lends them to the stream (which
  // does not own it) and gives them back unfreed, so a large message is not copied first.
  GByteArray* lent = g_byte_array_new_take(reinterpret_cast<guint8*>(const_cast<char*>(bytes.data())), bytes.size());
  struct GiveBack {
    GByteArray* array;
    ~GiveBack() { g_byte_array_free(array, FALSE); }
  } give_back{lent};
  Ref<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(lent));
  g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.get()), FALSE);
  Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  Ref<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
  if (!message) return fallback_text(bytes);

  std::u16string out;
  GMimeObject* root = g_mime_message_get_mime_part(message.get());
  BodyParts parts;
  collect(root, parts);
  const std::string charset = declared_charset(root, parts);
  GMimeHeaderList* fields = g_mime_object_get_header_list(GMIME_OBJECT(message.get()));
  append_fields(out, fields, true, charset);
  append_fields(out, fields, false, charset);
  // GMime keeps the Content- fields with the top part; they follow the others.
  if (root) append_fields(out, g_mime_object_get_header_list(root), false, charset);
  out += u"\r\n";

  append_body(out, parts, 0);
  if (!parts.attachments.empty()) {
    out += u"\r\n";
    for (GMimeObject* part : parts.attachments) {
      out += kAttachmentLabel;
      append_field_value(out, attachment_name(part));
      out += u"\r\n";
    }
  }
  return out;
}

}  // namespace kel::mime
