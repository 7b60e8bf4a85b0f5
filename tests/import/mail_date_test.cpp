// Mail dates: norm_MailDate, the date reader and the date text.

#include <gtest/gtest.h>

#include <string>

#include "import/mail_date.h"
#include "import_test_support.h"

namespace kel {
namespace {

using testing::u8;

struct DateCase {
  const char16_t* value;     // the cut "日時" value
  const char16_t* expected;  // the date text
};

class DateTextTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateTextTest, GivesTheDateText) {
  const DateCase& c = GetParam();
  EXPECT_EQ(u8(make_DateText(c.value)), u8(c.expected)) << u8(c.value);
}

// The forms the cut meets, in the date fields of real mail and of the mail programs we read.
INSTANTIATE_TEST_SUITE_P(
    Forms, DateTextTest,
    ::testing::Values(
        // RFC 822 with weekday and zone; the zone is dropped, never applied.
        DateCase{u"Fri, 05 Mar 1999 09:05:07 +0900 (JST)", u"1999/03/05 9:5:07"},
        DateCase{u"Fri, 05 Mar 1999 09:05:07 -0500", u"1999/03/05 9:5:07"},
        DateCase{u"Fri, 05 Mar 1999 09:05:07 +-0500", u"1999/03/05 9:5:07"},
        DateCase{u"Tue, 19 Apr 2011 10:17:40 +0900", u"2011/04/19 10:17:40"},
        // Without weekday, without zone, named zones, comments.
        DateCase{u"19 Apr 2011 10:17:40 +0900", u"2011/04/19 10:17:40"},
        DateCase{u"Wed, 3 May 2007 23:34:45", u"2007/05/03 23:34:45"},
        DateCase{u"Wed, 9 Jan 2002 19:47:50 MST", u"2002/01/09 19:47:50"},
        DateCase{u"Tue, 22 Jan 2002 14:35:28 UT", u"2002/01/22 14:35:28"},
        DateCase{u"Thu, 16 Jun 2016 00:41:19 (UTC)", u"2016/06/16 0:41:19"},
        DateCase{u"Tue, 12 Oct 2010 16:21:05 H0500", u"2010/10/12 16:21:05"},
        DateCase{u"Thu, 29 Apr 1995 23:34:45 -0800 From: Mail Delivery", u"1995/04/29 23:34:45"},
        DateCase{u"Thu, 9 Apr 2006 23:34:45 JST", u"2006/04/09 23:34:45"},
        // Two-digit years: 00-29 are 2000-2029, 30-99 are 1930-1999.
        DateCase{u"Tue, 8 Oct 91 10:25:36 EDT", u"1991/10/08 10:25:36"},
        DateCase{u"Mon, 09 Feb 04 23:17:44 GMT", u"2004/02/09 23:17:44"},
        DateCase{u"1 Jan 29 00:00:00", u"2029/01/01 0:0:00"}, DateCase{u"1 Jan 30 00:00:00", u"1930/01/01 0:0:00"},
        DateCase{u"21 Nov 97 09:55:06 GMT", u"1997/11/21 9:55:06"},
        // AM/PM, single-digit hours, no seconds, blanks everywhere.
        DateCase{u"18 Feb 01 12:29:13 AM", u"2001/02/18 0:29:13"},
        DateCase{u"Wed 29 May 2019 06:09:22 PM EDT", u"2019/05/29 18:9:22"},
        DateCase{u"Thursday, April 09, 2003 9:00 AM", u"2003/04/09 9:0:00"},
        DateCase{u"Thu,      13        Feb          1969      23:32", u"1969/02/13 23:32:00"},
        DateCase{u"Fri, 5 Mar 1999 9:5:7 +0900", u"1999/03/05 9:5:07"},
        // Month names in any letter case, full or abbreviated.
        DateCase{u"5 MAR 1999 12:34:56", u"1999/03/05 12:34:56"},
        DateCase{u"5 march 1999 12:34:56", u"1999/03/05 12:34:56"},
        DateCase{u"5 Sept 1999 12:34:56", u"1999/09/05 12:34:56"},
        DateCase{u"Tue, 029 Apr 2019 23:34:45 -0800 (PST)", u"2019/04/29 23:34:45"},
        // asctime order, numeric forms, malformed real dates.
        DateCase{u"Thu Jan  1 00:00:10 1970", u"1970/01/01 0:0:10"},
        DateCase{u"2002/09/14 Sat 02:29:32 CDT", u"2002/09/14 2:29:32"},
        DateCase{u"29-04-2017 23:34", u"2017/04/29 23:34:00"}, DateCase{u"05-Mar-1999 10:00:00", u"1999/03/05 10:0:00"},
        DateCase{u"Friday, 05-Mar-99 09:05:07 GMT", u"1999/03/05 9:5:07"},
        DateCase{u"1999-03-05 12:00:00", u"1999/03/05 12:0:00"}, DateCase{u"1999/3/5", u"1999/03/05 0:0:00"},
        DateCase{u"1999.03.05 01:02:03", u"1999/03/05 1:2:03"},
        // Japanese dates.
        DateCase{u"1999年3月5日 金曜日 12:34", u"1999/03/05 12:34:00"},
        DateCase{u"1999年3月5日(金) 12:34:56", u"1999/03/05 12:34:56"},
        DateCase{u"1999年3月5日 午後 1:05", u"1999/03/05 13:5:00"},
        DateCase{u"１９９９年３月５日 １２：３４", u"1999/03/05 12:34:00"},
        // Message ids with a time stamp.
        DateCase{u"<19990305093512.AA01234@example.co.jp>", u"1999/03/05 9:35:12"},
        DateCase{u"<20080102030405.GA1@example.org>", u"2008/01/02 3:4:05"}, DateCase{u"<abc.def@example.org>", u""},
        DateCase{u"<HR>", u""},
        // No date.
        DateCase{u"", u""}, DateCase{u"Pn, 29 paX 2007 21:13:00 +0100", u""},
        DateCase{u"Wed, 15 Dec 2010    59:10 -0500", u""}, DateCase{u"Thu Jan 01 00:00:10 +0000", u""},
        DateCase{u"31 Feb 2001 10:00:00", u""}, DateCase{u"29 Feb 2001 10:00:00", u""},
        DateCase{u"29 Feb 2000 10:00:00", u"2000/02/29 10:0:00"}, DateCase{u"5 Mar 1999 24:00:00", u""},
        DateCase{u"12:34:56", u""}, DateCase{u"hello world", u""}, DateCase{u"5 Mar 12345 10:00", u""},
        // Years of one or three digits are no years (short junk is no date).
        DateCase{u"5 Mar 150 10:00", u""}, DateCase{u"9/5 2", u""},
        DateCase{u"5 Mar 0150 10:00", u"0150/03/05 10:0:00"}));

// Japanese dates: era years (元年 for the first), and times of day written with 時, 分 and 秒. A
// date that cannot be read whole is empty, never a wrong one.
INSTANTIATE_TEST_SUITE_P(JapaneseEras, DateTextTest,
                         ::testing::Values(DateCase{u"平成11年3月5日 3時4分", u"1999/03/05 3:4:00"},
                                           DateCase{u"平成11年3月5日(金) 15時04分05秒", u"1999/03/05 15:4:05"},
                                           DateCase{u"平成１１年３月５日　３時４分", u"1999/03/05 3:4:00"},
                                           DateCase{u"平成元年1月8日 金曜日 9時30分", u"1989/01/08 9:30:00"},
                                           DateCase{u"令和元年5月1日", u"2019/05/01 0:0:00"},
                                           DateCase{u"令和6年12月31日 23:59:59", u"2024/12/31 23:59:59"},
                                           DateCase{u"昭和64年1月7日 午後3時", u"1989/01/07 15:0:00"},
                                           DateCase{u"大正15年12月25日 10:20", u"1926/12/25 10:20:00"},
                                           DateCase{u"明治45年7月30日", u"1912/07/30 0:0:00"},
                                           DateCase{u"1999年3月5日 3時4分5秒", u"1999/03/05 3:4:05"},
                                           DateCase{u"2020年1月2日 午前12時", u"2020/01/02 0:0:00"},
                                           DateCase{u"1999年3月5日 金曜日 12時", u"1999/03/05 12:0:00"},
                                           // No date rather than a wrong one.
                                           DateCase{u"平成40年3月5日", u""}, DateCase{u"平成0年3月5日", u""},
                                           DateCase{u"平成年3月5日", u""}, DateCase{u"平成 1999/3/5", u""},
                                           DateCase{u"平成11年3月", u""}, DateCase{u"平成11年3月5日 25時", u""},
                                           DateCase{u"1999年3月5日 3時70分", u""}));

struct NormCase {
  const char16_t* value;
  const char16_t* expected;
};

TEST(NormMailDate, RewritesAsTheRulesSay) {
  static const NormCase cases[] = {
      {u"Fri, 05 Mar 1999 09:05:07 +0900 (JST)", u" 05 Mar 1999 09:05:07 "},
      {u"Fri, 05 Mar 1999 09:05:07 -0500", u" 05 Mar 1999 09:05:07 "},
      {u"Fri, 05 Mar 1999 09:05:07 JST", u" 05 Mar 1999 09:05:07 "},
      {u"Fri, 05 Mar 1999 09:05:07 jst", u" 05 Mar 1999 09:05:07 jst"},
      {u"1999年3月5日 金曜日 12:34", u"1999 3/5   12:34"},
      {u"<19990305093512.x@y>", u"1999/03/05 09:35:12"},
      // The 14 characters from "199" are taken even when the text ends early.
      {u"<1999030509>", u"1999/03/05 09:>:"},
      {u"<x@y>", u""},
      // Hyphens of dates stay; a hyphen that starts a zone cuts.
      {u"29-04-2017 23:34", u"29-04-2017 23:34"},
      {u"12:34:56-0500", u"12:34:56"},
  };
  for (const NormCase& c : cases) {
    std::u16string text = c.value;
    norm_MailDate(text);
    EXPECT_EQ(u8(text), u8(c.expected)) << u8(c.value);
  }
}

TEST(DateText, FormatWritesHoursAndMinutesWithoutLeadingZero) {
  EXPECT_EQ(u8(format_DateText({1999, 3, 5, 9, 5, 7})), "1999/03/05 9:5:07");
  EXPECT_EQ(u8(format_DateText({2024, 12, 31, 23, 59, 59})), "2024/12/31 23:59:59");
  EXPECT_EQ(u8(format_DateText({999, 1, 1, 0, 0, 0})), "0999/01/01 0:0:00");
}

// Long hostile texts: the reader must come back (linear work) and give no date or a date.
TEST(DateText, LongHostileTextsComeBack) {
  const std::u16string texts[] = {
      std::u16string(200000, u'('),
      std::u16string(200000, u'1'),
      std::u16string(200000, u'-'),
      [] {
        std::u16string t;
        for (int i = 0; i < 50000; ++i) t += u"1/2-";
        return t;
      }(),
      [] {
        std::u16string t;
        for (int i = 0; i < 50000; ++i) t += u"Mar 1:";
        return t;
      }(),
  };
  for (const std::u16string& t : texts) {
    const std::u16string date = make_DateText(t);
    EXPECT_TRUE(date.empty() || date.size() < 25);
  }
}

}  // namespace
}  // namespace kel
