#pragma once
// A field value: Null or a boolean, integer, real number, text or date.

#include <cstdint>
#include <string>
#include <variant>

#include "db/date_time.h"

namespace kel::db {

class Value {
 public:
  enum class Kind { Null, Boolean, Integer, Real, Text, Date };

  Value() = default;  // Null
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(static_cast<std::int64_t>(i)) {}
  Value(std::int64_t i) : v_(i) {}
  Value(double d) : v_(d) {}
  Value(std::u16string s) : v_(std::move(s)) {}
  Value(std::u16string_view s) : v_(std::u16string(s)) {}
  Value(const char16_t* s) : v_(std::u16string(s)) {}
  Value(const DateTime& d) : v_(d) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::Null; }

  // Exact accessors; the kind must match (std::bad_variant_access otherwise).
  bool boolean() const { return std::get<bool>(v_); }
  std::int64_t integer() const { return std::get<std::int64_t>(v_); }
  double real() const { return std::get<double>(v_); }
  const std::u16string& text() const { return std::get<std::u16string>(v_); }
  const DateTime& date() const { return std::get<DateTime>(v_); }

  // The value as people read it: Null -> "", booleans "True"/"False", integers in decimal, dates
  // in the general date form, real numbers in the shortest form that reads back exactly.
  std::u16string to_text() const;

  bool operator==(const Value&) const = default;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::u16string, DateTime> v_;
};

}  // namespace kel::db
