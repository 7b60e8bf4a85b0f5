/*
 * Checks the conversions between DateTime values and their two text forms. A table of texts runs
 * through parse_date_text, and the second test covers the general form, with slashes, and the
 * storage form, with dashes. Each parser refuses the other's separators.
 */
#include <gtest/gtest.h>

#include "db/date_time.h"
#include "jcode/utf8.h"

namespace kel::db {
namespace {

// For a refused text the value stays at its default and is not compared.
struct DateCase {
  const char16_t* text;
  bool accepted;
  DateTime value;
};

TEST(DateTime, ConversionOfTextsToDates) {
  const DateCase cases[] = {
      {u"1999/05/10 9:05:03", true, {1999, 5, 10, 9, 5, 3}},   // what the import writes
      {u"1999/05/10 09:05:03", true, {1999, 5, 10, 9, 5, 3}},  // two-digit hour
      {u"1999/5/1", true, {1999, 5, 1, 0, 0, 0}},              // yyyy/m/d
      {u"1999/05/10", true, {1999, 5, 10, 0, 0, 0}},           // general date form without time
      {u"1999/5/1 9:05", true, {1999, 5, 1, 9, 5, 0}},         // time without seconds
      {u"  2000/02/29 23:59:59  ", true, {2000, 2, 29, 23, 59, 59}},
      {u"2024/12/31 0:0:0", true, {2024, 12, 31, 0, 0, 0}},
      {u"1999/13/01", false, {}},  // month 13
      {u"1999/02/31", false, {}},  // 31 February
      {u"1900/02/29", false, {}},  // not a leap year
      {u"1999/05/10 24:00:00", false, {}},
      {u"1999/05/10 12:60", false, {}},
      {u"abc", false, {}},
      {u"", false, {}},
      {u"1999-05-10", false, {}},  // other separators
      {u"99/05/10", false, {}},    // two-digit year
      {u"1999/05/10x", false, {}},
      {u"1999/05/10 9:05:03 PM", false, {}},
      {u"1999/005/10", false, {}},
      {u"Mon, 10 May 1999", false, {}},
      {u"1999/05/10\t9:05:03", true, {1999, 5, 10, 9, 5, 3}},
  };
  for (const DateCase& c : cases) {
    auto parsed = parse_date_text(c.text);
    EXPECT_EQ(parsed.has_value(), c.accepted) << utf8::from_utf16(c.text);
    // Reads the result only if there is one; a wrong acceptance or refusal has already been
    // reported above.
    if (parsed && c.accepted) {
      EXPECT_EQ(*parsed, c.value);
    }
  }
}

TEST(DateTime, GeneralDateFormAndStorage) {
  EXPECT_EQ(general_date_text({1999, 5, 1, 9, 5, 0}), u"1999/05/01 9:05:00");
  // Midnight is written as the date alone, which parse_date_text reads back as 0:00:00, so nothing
  // is lost.
  EXPECT_EQ(general_date_text({1999, 5, 1, 0, 0, 0}), u"1999/05/01");
  EXPECT_EQ(general_date_text({2001, 12, 31, 23, 59, 59}), u"2001/12/31 23:59:59");
  EXPECT_EQ(storage_text({1999, 5, 1, 9, 5, 3}), "1999-05-01 09:05:03");
  EXPECT_EQ(parse_storage_date("1999-05-01 09:05:03"), (DateTime{1999, 5, 1, 9, 5, 3}));
  // The layout is right here, but February has no day 30, so the calendar is checked for stored
  // texts too.
  EXPECT_FALSE(parse_storage_date("1999-02-30 00:00:00"));
  EXPECT_FALSE(parse_storage_date("1999/05/01 09:05:03"));
  // The general form reads back as the same value.
  DateTime v{2010, 1, 2, 3, 4, 5};
  // One-digit parts test the padding: the text is 2010/01/02 3:04:05, with only the hour left
  // unpadded.
  EXPECT_EQ(parse_date_text(general_date_text(v)), v);
}

}  // namespace
}  // namespace kel::db
