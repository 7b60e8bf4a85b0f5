#pragma once
// Conversion of a value to the type of a field, as the engine does when a field is set or a
// criteria compares a field with a literal.

#include <optional>

#include "db/schema.h"
#include "db/value.h"

namespace kel::db {

// The value as the field holds it: Text/Memo -> text; Date -> DateTime (texts through
// parse_date_text); Boolean -> bool (true/false, yes/no, on/off in any case, -1/0/1, numbers);
// integers -> integer within the type's range (numeric texts and whole reals accepted); reals ->
// real. Null stays Null. nullopt when the value cannot be converted.
std::optional<Value> convert_for_field(const FieldInfo& field, const Value& value);

}  // namespace kel::db
