/*
 * Writes mails in the mbox form, where a line starting with "From " opens each message.
 * mbox_Envelope makes that line from sender and date, and append_MboxMessage puts it before the
 * message, quoting body lines that could be taken for another envelope.
 */
#include "export/mbox_format.h"

#include <cstdio>

namespace kel::mail_export {
namespace {

bool is_address_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7F && c != '<' && c != '>';
}

std::string envelope_address(std::string_view sender) {
  std::string_view candidate = sender;
  const std::size_t open = sender.rfind('<');
  if (open != std::string_view::npos) {
    const std::size_t close = sender.find('>', open);
    if (close != std::string_view::npos) candidate = sender.substr(open + 1, close - open - 1);
  }
  while (!candidate.empty() && candidate.front() == ' ') candidate.remove_prefix(1);
  while (!candidate.empty() && candidate.back() == ' ') candidate.remove_suffix(1);
  bool ok = !candidate.empty() && candidate.find('@') != std::string_view::npos;
  for (char c : candidate) ok = ok && is_address_char(c);
  return ok ? std::string(candidate) : std::string("MAILER-DAEMON");
}

int weekday(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[(m - 1) % 12] + d) % 7;
}

// True when the line (from `begin`) reads ">...>From " or "From ".
bool needs_quote(std::string_view message, std::size_t begin) {
  std::size_t i = begin;
  while (i < message.size() && message[i] == '>') ++i;
  // Lines that already have ">" in front get one more, so a reader can take exactly one off each
  // and restore the text.
  return message.substr(i, 5) == "From ";
}

}  // namespace

std::string mbox_Envelope(std::string_view sender, const std::optional<db::DateTime>& date) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The month indexes kMonths, so a missing date or a month outside 1 to 12 gives "Thu Jan  1
  // 00:00:00 1970".
  const db::DateTime d = date && date->month >= 1 && date->month <= 12 ? *date : db::DateTime{1970, 1, 1, 0, 0, 0};
  char text[64];
  std::snprintf(text, sizeof text, " %s %s %2d %02d:%02d:%02d %04d\n", kDays[weekday(d.year, d.month, d.day)],
                kMonths[d.month - 1], d.day, d.hour, d.minute, d.second, d.year);
  return "From " + envelope_address(sender) + text;
}

void append_MboxMessage(std::string& out, std::string_view envelope, std::string_view message) {
  // The envelope must bring its own line end, as that of mbox_Envelope does.
  out += envelope;
  std::size_t begin = 0;
  while (begin < message.size()) {
    std::size_t end = message.find('\n', begin);
    // The line keeps its LF; a last line without one runs to the end of the message.
    end = end == std::string_view::npos ? message.size() : end + 1;
    if (needs_quote(message, begin)) out += '>';
    out.append(message.substr(begin, end - begin));
    begin = end;
  }
  // The last line is closed first, so that the LF after it makes a blank line before the next
  // envelope.
  if (!message.empty() && message.back() != '\n') out += '\n';
  out += '\n';
}

}  // namespace kel::mail_export
