/*
 * Turns the text fields of one record into a complete mail: header lines, a blank line, then the
 * body. build_Mail drives the work. Each text header goes through append_field to
 * encode_HeaderValue, which returns a plain value as it is and otherwise cuts it into Base64
 * words. The body is brought to LF line ends first, because the scan for line length and byte
 * values that picks its transfer encoding relies on them. Nothing is kept between calls.
 */
#include "export/mail_builder.h"

#include <cstdio>

namespace kel::mail_export {
namespace {

constexpr std::size_t kMaxLine = 998;
// With at most 900 bytes of value, the name with its colon and blank may take 98 bytes before the
// line passes kMaxLine.
constexpr std::size_t kPlainHeaderLimit = 900;
// 45 bytes give 60 Base64 characters: "=?UTF-8?B?" + 60 + "?=" is 72 characters.
constexpr std::size_t kWordBytes = 45;

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Appends without line breaks, so the caller sets the line length by the size of the piece it
// passes. A piece whose size is a multiple of 3 gets no "=" padding.
void append_base64(std::string& out, std::string_view bytes) {
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  // One or two bytes are left. The single byte "M" (0x4D) gives the indexes 19 and 16 and is
  // written as "TQ=="; with two bytes left the third character carries data and one "=" remains.
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
}

bool is_plain(std::string_view value) {
  if (value.size() > kPlainHeaderLimit) return false;
  if (value.find("=?") != std::string_view::npos) return false;  // would read as an encoded word
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F) return false;
  }
  return true;
}

// The end of the UTF-8 character run that fits into `limit` bytes from `begin`.
std::size_t word_end(std::string_view text, std::size_t begin, std::size_t limit) {
  std::size_t end = std::min(text.size(), begin + limit);
  if (end == text.size()) return end;
  // text[back] is the first byte left out, so it has to start a character. With one ASCII byte
  // followed by three-byte characters, a limit of 45 falls inside the character that starts at 43,
  // and the cut moves back to 43.
  std::size_t back = end;
  while (back > begin && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80) --back;
  return back > begin ? back : end;  // bytes that are no UTF-8 are cut anywhere
}

void append_words(std::string& out, std::string_view text) {
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t end = word_end(text, begin, kWordBytes);
    // Mail readers drop the white space between neighbouring encoded words, so the fold adds no
    // blank to the decoded text.
    if (begin > 0) out += "\n ";
    out += "=?UTF-8?B?";
    append_base64(out, text.substr(begin, end - begin));
    out += "?=";
    begin = end;
  }
}

// Line ends made LF (CR LF and lone CR alike).
std::string lf_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Pairs are taken from the left: two quotes become one, three become two and four become two.
std::string undouble_quotes(std::string_view subject) {
  std::string out;
  out.reserve(subject.size());
  for (std::size_t i = 0; i < subject.size(); ++i) {
    out += subject[i];
    if (subject[i] == '\'' && i + 1 < subject.size() && subject[i + 1] == '\'') ++i;
  }
  return out;
}

void append_field(std::string& out, std::string_view name, std::string_view value, bool address) {
  if (value.empty()) return;
  out += name;
  out += ": ";
  out += encode_HeaderValue(value, address, name.size() + 2);
  out += '\n';
}

// January and February count with the year before, which puts the leap day at the end of the year.
// For 1 January 2000 the sum is 1999 + 499 - 19 + 4 + 0 + 1 = 2484, and 2484 % 7 = 6, a Saturday.
int weekday(int y, int m, int d) {  // 0 = Sunday
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[(m - 1) % 12] + d) % 7;
}

}  // namespace

std::string encode_HeaderValue(std::string_view value, bool address, std::size_t name_length) {
  // Header values are one line: line breaks inside a stored value become blanks.
  std::string flat(value);
  for (char& c : flat)
    if (c == '\r' || c == '\n') c = ' ';
  if (is_plain(flat) && name_length + flat.size() <= kMaxLine) return flat;
  std::string out;
  std::string_view phrase = flat;
  std::string_view angle;
  if (address && flat.ends_with('>')) {
    const std::size_t open = flat.rfind('<');
    // The part from the last "<" stays outside the words only when it is plain itself; otherwise
    // the whole value is encoded.
    if (open != std::string::npos && is_plain(std::string_view(flat).substr(open))) {
      phrase = std::string_view(flat).substr(0, open);
      angle = std::string_view(flat).substr(open);
      while (!phrase.empty() && phrase.back() == ' ') phrase.remove_suffix(1);
    }
  }
  if (!phrase.empty()) append_words(out, phrase);
  if (!angle.empty()) {
    if (!out.empty()) out += "\n ";
    out += angle;
  }
  return out;
}

std::string rfc5322_Date(const db::DateTime& date) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The month indexes kMonths, so one outside 1 to 12 is taken as January.
  const int month = date.month >= 1 && date.month <= 12 ? date.month : 1;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0900", kDays[weekday(date.year, month, date.day)],
                date.day, kMonths[month - 1], date.year, date.hour, date.minute, date.second);
  return text;
}

std::string build_Mail(const MailFields& fields) {
  std::string out;
  out.reserve(fields.body.size() + 512);
  append_field(out, "From", fields.sender, true);
  append_field(out, "To", fields.recipient, true);
  append_field(out, "Cc", fields.cc, true);
  append_field(out, "Subject", undouble_quotes(fields.subject), false);
  if (fields.date) out += "Date: " + rfc5322_Date(*fields.date) + "\n";
  out += "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n";

  const std::string body = lf_lines(fields.body);
  bool ascii = true;
  bool short_lines = true;
  std::size_t line = 0;
  for (char c : body) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') ascii = false;
    if (c == '\0') short_lines = false;  // a NUL byte is no 8-bit text either
    // Counts the bytes since the last LF without the LF itself, so a line of exactly 998 bytes
    // still passes.
    line = c == '\n' ? 0 : line + 1;
    if (line > kMaxLine) short_lines = false;
  }
  if (short_lines) {
    out += ascii ? "Content-Transfer-Encoding: 7bit\n\n" : "Content-Transfer-Encoding: 8bit\n\n";
    out += body;
    if (!body.empty() && body.back() != '\n') out += '\n';
  } else {
    out += "Content-Transfer-Encoding: base64\n\n";
    // 57 bytes make 76 characters, the longest Base64 line MIME allows. As 57 is a multiple of 3,
    // padding can appear only in the last line.
    for (std::size_t i = 0; i < body.size(); i += 57) {
      append_base64(out, std::string_view(body).substr(i, 57));
      out += '\n';
    }
  }
  return out;
}

}  // namespace kel::mail_export
