/*
 * Converts a value to the kind that a field of a given type stores, or refuses it.
 * `convert_for_field` switches on the field's type and hands texts to the small parsers above it.
 * They report failure as an empty optional, and that becomes the refusal. An optional holding Null
 * is a success, not a refusal.
 */
#include "db/value_conversion.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "jcode/ignore_case.h"

namespace kel::db {

namespace {

std::u16string_view trimmed(std::u16string_view t) {
  while (!t.empty() && (t.front() == u' ' || t.front() == u'\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == u' ' || t.back() == u'\t')) t.remove_suffix(1);
  return t;
}

std::optional<std::int64_t> parse_integer(std::u16string_view t) {
  t = trimmed(t);
  bool negative = false;
  if (!t.empty() && (t.front() == u'-' || t.front() == u'+')) {
    negative = t.front() == u'-';
    t.remove_prefix(1);
  }
  // At most 18 digits are taken, so the sum below stays under 10^18 and cannot overflow 64 bits.
  // Leading zeros count towards the limit.
  if (t.empty() || t.size() > 18) return std::nullopt;
  std::int64_t v = 0;
  for (char16_t c : t) {
    if (c < u'0' || c > u'9') return std::nullopt;
    v = v * 10 + (c - u'0');
  }
  return negative ? -v : v;
}

std::optional<double> parse_real(std::u16string_view t) {
  t = trimmed(t);
  if (t.empty() || t.size() > 64) return std::nullopt;
  std::string ascii;
  for (char16_t c : t) {
    // This filter keeps out forms that stod would accept, such as "inf", "nan" and hexadecimal
    // numbers.
    if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
      return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  try {
    std::size_t used = 0;
    double v = std::stod(ascii, &used);
    // stod stops at the first character it cannot use, so "1.5.2" is caught by comparing the used
    // length. Texts without a number or out of range make it throw, which also ends as a refusal.
    if (used != ascii.size() || !std::isfinite(v)) return std::nullopt;
    return v;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<bool> parse_boolean(std::u16string_view t) {
  t = trimmed(t);
  for (auto word : {u"true", u"yes", u"on", u"-1", u"1"})
    if (equal_IgnoringCase(t, word)) return true;
  for (auto word : {u"false", u"no", u"off", u"0"})
    if (equal_IgnoringCase(t, word)) return false;
  return std::nullopt;
}

std::optional<std::int64_t> as_integer(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Boolean:
      // True is -1 as a number, matching the "-1" that `parse_boolean` reads as true.
      return v.boolean() ? -1 : 0;
    case Value::Kind::Integer:
      return v.integer();
    case Value::Kind::Real:
      // The bound lies below 2^63 (about 9.22e18), so the cast that follows stays in range.
      if (!std::isfinite(v.real()) || std::fabs(v.real()) > 9e18) return std::nullopt;
      // In the default rounding mode halves go to the even number: 2.5 gives 2 and 3.5 gives 4.
      return static_cast<std::int64_t>(std::nearbyint(v.real()));
    case Value::Kind::Text: {
      if (auto i = parse_integer(v.text())) return i;
      // Reached by texts such as "1e3" or "2.7", and by integers too long for `parse_integer`,
      // which are then rounded to the nearest double.
      if (auto r = parse_real(v.text()); r && std::fabs(*r) < 9e18)
        return static_cast<std::int64_t>(std::nearbyint(*r));
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Value> convert_for_field(const FieldInfo& field, const Value& value) {
  // Null passes for every field type; whether the field is required is not checked here.
  if (value.is_null()) return Value();
  switch (field.type) {
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Binary:
      // The text is not cut to the field's declared size.
      return Value(value.to_text());
    case FieldType::Date:
      if (value.kind() == Value::Kind::Date) return value;
      if (value.kind() == Value::Kind::Text) {
        if (auto d = parse_date_text(value.text())) return Value(*d);
      }
      return std::nullopt;
    case FieldType::Boolean:
      switch (value.kind()) {
        case Value::Kind::Boolean:
          return value;
        case Value::Kind::Integer:
          return Value(value.integer() != 0);
        case Value::Kind::Real:
          return Value(value.real() != 0.0);
        // Texts are matched against a word list, so the text "2" is refused although the integer 2
        // gives true.
        case Value::Kind::Text:
          if (auto b = parse_boolean(value.text())) return Value(*b);
          return std::nullopt;
        default:
          return std::nullopt;
      }
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long: {
      auto i = as_integer(value);
      if (!i) return std::nullopt;
      // Only Byte and Integer are range-checked. Long also stands for BIGINT columns and takes the
      // full 64-bit value.
      if (field.type == FieldType::Byte && (*i < 0 || *i > 255)) return std::nullopt;
      if (field.type == FieldType::Integer && (*i < -32768 || *i > 32767)) return std::nullopt;
      return Value(*i);
    }
    case FieldType::Single:
    case FieldType::Double:
      switch (value.kind()) {
        case Value::Kind::Real:
          return value;
        case Value::Kind::Integer:
          return Value(static_cast<double>(value.integer()));
        case Value::Kind::Boolean:
          return Value(value.boolean() ? -1.0 : 0.0);
        case Value::Kind::Text:
          if (auto r = parse_real(value.text())) return Value(*r);
          return std::nullopt;
        default:
          return std::nullopt;
      }
  }
  return std::nullopt;
}

}  // namespace kel::db
