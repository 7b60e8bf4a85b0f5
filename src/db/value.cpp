/*
 * Gives the display text of a field value, chosen by its kind; Null gives an empty text.
 */
#include "db/value.h"

#include <charconv>
#include <cstdio>

namespace kel::db {

namespace {

// Widens each char to one UTF-16 unit, which is right only for ASCII such as the number texts made
// here.
std::u16string ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

std::u16string Value::to_text() const {
  switch (kind()) {
    case Kind::Null:
      return {};
    case Kind::Boolean:
      return boolean() ? u"True" : u"False";
    case Kind::Integer:
      return ascii(std::to_string(integer()));
    case Kind::Real: {
      char buffer[64];
      // Without a format or precision, to_chars writes the shortest digits that read back to the
      // same double, at most 24 characters.
      auto result = std::to_chars(buffer, buffer + sizeof buffer, real());
      return ascii(std::string_view(buffer, result.ptr - buffer));
    }
    case Kind::Text:
      return text();
    case Kind::Date:
      return general_date_text(date());
  }
  return {};
}

}  // namespace kel::db
