#pragma once
// The mboxrd form of an mbox file: each message starts with an envelope line
// "From <address> <asctime date>", every line of the message that starts with "From " after any
// number of ">" gets one more ">" (the mbox reading takes exactly one away again), a message that
// does not end with a line end gets one, and an empty line follows each message.

#include <optional>
#include <string>
#include <string_view>

#include "db/date_time.h"

namespace kel::mail_export {

// "From taro@example.jp Wed Mar  5 09:05:07 1999\n": the address inside the sender's last "<...>",
// or the sender when it is one word with an "@", else "MAILER-DAEMON"; the date the record's
// (else the start of 1970).
std::string mbox_Envelope(std::string_view sender, const std::optional<db::DateTime>& date);

// Appends the envelope, the quoted message and the empty line after it.
void append_MboxMessage(std::string& out, std::string_view envelope, std::string_view message);

}  // namespace kel::mail_export
