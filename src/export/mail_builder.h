#pragma once
// A mail built from a record's fields, for records without a kept original (typed in, converted
// from the legacy database, imported with the keeping off): RFC 5322 with MIME, lines ended by LF.
//
//  - From (差出人), To (宛先), Cc (ＣＣ), Subject (件名) in that order, each only when not empty;
//    a value that is not plain printable ASCII of a sensible length is written as RFC 2047 encoded
//    words (UTF-8, Base64, at most 75 characters each, one per folded line); in an address field a
//    final "<address>" stays outside the encoded words. The import doubles each single quote of a
//    subject, so a doubled pair is written as one quote: importing the mail again gives the stored
//    subject back.
//  - Date in RFC 5322 form with the zone +0900 (the stored time is the mail's own clock time; the
//    import cuts zones off, so the same time comes back).
//  - MIME-Version, Content-Type text/plain; charset=UTF-8, and the body (内容) with its line ends
//    made LF: 7bit for ASCII, 8bit for other text, Base64 when a line is longer than the standard
//    allows (998 bytes).
// Field texts are UTF-8; bytes that are not valid UTF-8 are carried as they are inside encoded
// words. Never fails.

#include <optional>
#include <string>
#include <string_view>

#include "db/date_time.h"

namespace kel::mail_export {

struct MailFields {
  std::string sender, recipient, cc, subject, body;  // UTF-8
  std::optional<db::DateTime> date;
};

std::string build_Mail(const MailFields& fields);

// "Wed, 05 Mar 1999 09:05:07 +0900"
std::string rfc5322_Date(const db::DateTime& date);

// A header field value as encoded words (see above), without the field name; `name_length` is the
// length of "Name: " on the first line.
std::string encode_HeaderValue(std::string_view value, bool address, std::size_t name_length);

}  // namespace kel::mail_export
