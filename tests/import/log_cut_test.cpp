// Cutting a mail text by the rules of a format; delimiter words; the first MIME part.

#include <gtest/gtest.h>

#include <string>

#include "import/import_format.h"
#include "import/log_cut.h"
#include "import/multipart.h"
#include "import_test_support.h"

namespace kel {
namespace {

using testing::u8;

// Gives rule tables and mail texts straight to cut_LogText, without files or a data file, and
// checks the result: one value for each rule row, the criteria for finding duplicates, and the
// failures. The rows run in order and share positions, nextStart and headerEnd, so a row that
// starts with ReNzOkU or EnDoFhEaDeR depends on the rows before it. rules_of fills a table from
// its first row on and leaves the others empty. Smaller tests cover what surrounds the cut:
// expanding delimiter words, a format's check text, and reducing a multipart body to one part.
RuleTable rules_of(std::initializer_list<FieldRule> rows) {
  RuleTable t{};
  std::size_t i = 0;
  for (const FieldRule& r : rows) t[i++] = r;
  return t;
}

// The words are matched in exact letter case, so "crlf null" stays. Deleting the inner Null from
// "NuNullll" leaves "Nu" and "ll", which join to a new "Null" that is not deleted in turn.
TEST(ExpandDelimiterWords, CrLfBecomesALineBreakAndNullIsDeleted) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"CrLfSubject: ", u"\r\nSubject: "},
      {u"Null", u""},
      {u"crlf null", u"crlf null"},
      {u"CrLfCrLf", u"\r\n\r\n"},
      {u"aNullbCrLfc", u"ab\r\nc"},
      {u"CrNullLf", u"CrLf"},  // one pass: deleting Null does not make a new word
      {u"NuNullll", u"Null"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    // The function changes the string it is given, so each case works on a copy of its input.
    std::u16string d = c.in;
    expand_DelimiterWords(d);
    EXPECT_EQ(u8(d), u8(c.out)) << u8(c.in);
  }
}

TEST(ImportFormatCheck, CheckTextIsExactAndUnexpanded) {
  ImportFormat f;
  // A check that was not set and one that is empty both mean no condition.
  EXPECT_TRUE(f.takes(u"anything"));
  f.check = u"";
  EXPECT_TRUE(f.takes(u"anything"));
  f.check = u"X-Mailer: Foo";
  EXPECT_TRUE(f.takes(u"a\r\nX-Mailer: Foo\r\n"));
  EXPECT_FALSE(f.takes(u"a\r\nx-mailer: foo\r\n"));
  // Delimiters have CrLf turned into a line break, the check text does not: the letters C, r, L, f
  // must stand in the mail themselves.
  f.check = u"CrLfX";
  EXPECT_FALSE(f.takes(u"\r\nX"));
  EXPECT_TRUE(f.takes(u"CrLfX"));
}

// The subject rule's continuation marker and the body rule's header-end marker: Subject: /
// NeXtItEm and EnDoFhEaDeR / EOF.
TEST(CutLogText, SubjectWithContinuationAndBodyTwelveAfterTheCr) {
  const RuleTable rules = rules_of({{u"件名", u"Subject: ", u"NeXtItEm"}, {u"内容", u"EnDoFhEaDeR", u"EOF"}});
  const std::u16string text = u"From: a\r\nSubject: Hello\r\n world\r\nX-Y: 123456789 body";
  const MailCut cut = cut_LogText(rules, text);
  // NeXtItEm goes on over the line that starts with a blank. Only the line break is removed, and
  // the blank of " world" stays as the gap between the two words.
  EXPECT_EQ(u8(cut.values[0]), "Hello world");
  EXPECT_EQ(u8(cut.criteria[MailCriteria::kSubject]), "Hello world");
  // The body starts 12 characters after the CR that ends the subject line.
  const std::size_t cr = text.find(u"\r\nX-Y");
  // Counted from the CR as 0, "X" is at 2, the digit 1 at 7 and the digit 6 at 12, so the five
  // digits before it are lost. The offset is fixed and does not depend on what the skipped line
  // holds.
  EXPECT_EQ(u8(cut.values[1]), "6789 body");
  EXPECT_EQ(u8(cut.values[1]), u8(text.substr(cr + 12)));
  EXPECT_TRUE(cut.failures.empty());
}

TEST(CutLogText, RowsAreSkippedWhenTheStartIsNotFound) {
  // The first row looks for a text that is not there and so moves no position. ReNzOkU in the
  // second row then has no earlier cut to go on from.
  const RuleTable rules = rules_of({{u"件名", u"Subject: ", u"NeXtItEm"}, {u"差出人", u"ReNzOkU", u"EOF"}});
  const MailCut cut = cut_LogText(rules, u"From: a\r\n\r\nbody");
  EXPECT_EQ(cut.values[0], u"");
  EXPECT_EQ(cut.values[1], u"");  // nextStart is still 0
  // A start that is not found is ordinary, as mails lack headers all the time; it leaves the value
  // empty and reports nothing.
  EXPECT_TRUE(cut.failures.empty());
}

TEST(CutLogText, EmptyDelimitersSetNextStartToOneAndHeaderEndToTwo) {
  const RuleTable rules = rules_of({{u"", u"", u""}, {u"件名", u"ReNzOkU", u"EOF"}, {u"ＣＣ", u"EnDoFhEaDeR", u"EOF"}});
  const std::u16string text = u"abcdefghijklmnopqrstuvwxyz";
  const MailCut cut = cut_LogText(rules, text);
  EXPECT_EQ(cut.values[0], u"");
  // Positions count from 1, so a start of 1 takes all 26 letters.
  EXPECT_EQ(u8(cut.values[1]), "abcdefghijklmnopqrstuvwxyz");  // from nextStart = 1
  // headerEnd is now 27 (past the EOF cut); "EnDoFhEaDeR" moves 11 further: nothing is left.
  EXPECT_EQ(cut.values[2], u"");
}

TEST(CutLogText, HeaderEndAfterTheEmptyCutIsTwo) {
  // Here the body row follows the empty row at once, so headerEnd is still 2; in the test before,
  // the row between had moved it to 27.
  const RuleTable rules = rules_of({{u"", u"", u""}, {u"件名", u"EnDoFhEaDeR", u"EOF"}});
  const std::u16string text = u"0123456789ABCDEFGH";
  const MailCut cut = cut_LogText(rules, text);
  // s = headerEnd (2) + 11 = 13: the text from its 13th character.
  EXPECT_EQ(u8(cut.values[1]), "CDEFGH");
}

TEST(CutLogText, ContinueMarkerFirstIsSkipped) {
  // The text has plenty to cut, but as the first row ReNzOkU finds nextStart at 0, which means
  // that no cut has been made yet, and the row is skipped.
  const RuleTable rules = rules_of({{u"件名", u"ReNzOkU", u"EOF"}});
  const MailCut cut = cut_LogText(rules, u"Subject: x");
  EXPECT_EQ(cut.values[0], u"");
}

TEST(CutLogText, NextItemOnTheLastLineWithoutLineBreakFindsNothing) {
  const RuleTable rules = rules_of({{u"件名", u"Subject: ", u"NeXtItEm"}});
  // NeXtItEm looks for a line break as the end. Without one the end is not found, and the row is
  // skipped instead of taking the rest of the text.
  EXPECT_EQ(cut_LogText(rules, u"a\r\nSubject: last").values[0], u"");
  // A line break that ends the text ends the field.
  EXPECT_EQ(u8(cut_LogText(rules, u"a\r\nSubject: last\r\n").values[0]), "last");
}

TEST(CutLogText, NextItemGoesOnOverContinuationAndEmptyLines) {
  // The field ends at a line break followed by a character above 0x20. In "a", empty line, "body"
  // the first break is followed by a CR, so the field goes on; the second is followed by "b" and
  // ends it. The delimiter has no blank after the colon, so the blank before "a" is trimmed from
  // the value.
  const RuleTable rules = rules_of({{u"件名", u"Subject:", u"NeXtItEm"}});
  struct Case {
    const char16_t* text;
    const char* subject;
  } cases[] = {
      {u"Subject: a\r\n\tb\r\nTo: x\r\n", "ab"},            // tab deleted with the line break
      {u"Subject: a\r\n b\r\n  c\r\nTo: x\r\n", "a b  c"},  // blanks kept
      {u"Subject: a\r\n\r\nbody\r\n", "a"},                 // empty line, then a body line
      {u"Subject: a\r\n\r\n body\r\nx", "a body"},          // a body starting with a blank goes on
      {u"Subject: a\r\n　全角\r\n", "a"},                   // full-width space is above 0x20
  };
  for (const Case& c : cases) EXPECT_EQ(u8(cut_LogText(rules, c.text).values[0]), c.subject) << u8(c.text);
}

TEST(CutLogText, SenderAndRecipientLoseEveryQuote) {
  const RuleTable rules =
      rules_of({{u"差出人", u"From: ", u"NeXtItEm"}, {u"宛先", u"To: ", u"NeXtItEm"}, {u"ＣＣ", u"Cc: ", u"NeXtItEm"}});
  // Single and double quotes both go, whether they stand around a name or a part of it. This
  // depends on the target name of the row, not on its delimiters.
  const MailCut cut =
      cut_LogText(rules, u"From: \"Taro\" 'Yamada' <taro@example.jp>\r\nTo: 'B' <b@x>\r\nCc: \"C\" <c@x>\r\n\r\n");
  EXPECT_EQ(u8(cut.values[0]), "Taro Yamada <taro@example.jp>");
  EXPECT_EQ(u8(cut.values[1]), "B <b@x>");
  EXPECT_EQ(u8(cut.values[2]), "\"C\" <c@x>");  // other fields keep their quotes
  // The criterion is taken after the quotes are removed, so two copies of a mail that differ only
  // in these quotes have the same sender and recipient.
  EXPECT_EQ(u8(cut.criteria[MailCriteria::kSender]), "Taro Yamada <taro@example.jp>");
  EXPECT_EQ(u8(cut.criteria[MailCriteria::kRecipient]), "B <b@x>");
}

TEST(CutLogText, SubjectQuotesAreDoubledInValueAndCriterion) {
  const RuleTable rules = rules_of({{u"件名", u"Subject: ", u"NeXtItEm"}});
  const MailCut cut = cut_LogText(rules, u"Subject: It's fine\r\n\r\n");
  // The apostrophe is doubled as inside an SQL string literal, and the value is changed along with
  // the criterion, not the criterion alone.
  EXPECT_EQ(u8(cut.values[0]), "It''s fine");
  EXPECT_EQ(u8(cut.criteria[MailCriteria::kSubject]), "It''s fine");
}

TEST(CutLogText, FirstDateRowThatYieldsADateWins) {
  const RuleTable rules = rules_of(
      {{u"日時", u"X-Stamp: ", u"NeXtItEm"}, {u"日時", u"Date: ", u"NeXtItEm"}, {u"日時", u"Resent: ", u"NeXtItEm"}});
  const MailCut cut =
      cut_LogText(rules, u"X-Stamp: garbage\r\nDate: Fri, 05 Mar 1999 09:05:07 +0900\r\nResent: 6 Mar 1999 10:00\r\n");
  EXPECT_EQ(cut.values[0], u"");  // no date in it: the date text stays empty, the value becomes it
  // Hour and minute lose their leading zero while the second keeps its own: 09:05:07 becomes
  // 9:5:07.
  EXPECT_EQ(u8(cut.values[1]), "1999/03/05 9:5:07");
  EXPECT_EQ(u8(cut.values[2]), "6 Mar 1999 10:00");  // a later row keeps its text
  // The row with "garbage" left the criterion empty, so the next date row could set it; once set,
  // the third row does not replace it.
  EXPECT_EQ(u8(cut.criteria[MailCriteria::kDate]), "1999/03/05 9:5:07");
}

TEST(CutLogText, CriteriaComeFromTheFirstNonEmptyRow) {
  const RuleTable rules = rules_of(
      {{u"件名", u"Topic: ", u"NeXtItEm"}, {u"件名", u"Subject: ", u"NeXtItEm"}, {u"件名", u"Subject: ", u"NeXtItEm"}});
  const MailCut cut = cut_LogText(rules, u"Subject: x'y\r\n\r\n");
  // "Topic: " is not in the text, so the first row leaves the criterion open and the second sets
  // it. The third row cuts the same header again, which shows that the doubling is done only by
  // the row that sets the criterion.
  EXPECT_EQ(u8(cut.criteria[MailCriteria::kSubject]), "x''y");
  EXPECT_EQ(u8(cut.values[1]), "x''y");
  EXPECT_EQ(u8(cut.values[2]), "x'y");  // the criterion was already set: the value stays as cut
}

TEST(CutLogText, RuleWithoutTargetStillMovesThePositions) {
  // The line feed makes the first row pass over "X-Subject:" and stop behind the colon of the real
  // subject line. The second row goes on from there, so the first serves only to find the place.
  const RuleTable rules = rules_of({{u"", u"\nSubject", u":"}, {u"件名", u"ReNzOkU", u"NeXtItEm"}});
  const MailCut cut = cut_LogText(rules, u"X-Subject: no\r\nSubject: yes\r\n more\r\n\r\nbody");
  EXPECT_EQ(cut.values[0], u"");
  EXPECT_EQ(u8(cut.values[1]), "yes more");
}

TEST(CutLogText, BodyIsTrimmedAtTheEndOnly) {
  const RuleTable rules = rules_of({{u"内容", u"\r\n\r\n", u"EOF"}});
  const MailCut cut = cut_LogText(rules, u"H: x\r\n\r\n\r\n　 first\r\nlast 　\r\n\r\n");
  // The empty line that opens the body stays, and so do the blanks before "first". At the end,
  // blanks, full-width spaces and line breaks are all removed.
  EXPECT_EQ(u8(cut.values[0]), u8(u"\r\n　 first\r\nlast"));
}

TEST(CutLogText, EndBeforeStartIsAFailureAndTheValueStaysEmpty) {
  // The end delimiter is found inside the start delimiter: the cut's length is negative.
  const RuleTable rules = rules_of({{u"件名", u"Subject: ", u" "}, {u"宛先", u"ReNzOkU", u"NeXtItEm"}});
  const MailCut cut = cut_LogText(rules, u"Subject: a b\r\nTo: x\r\n");
  // The failure carries the name of the field, so a report can say which rule went wrong. It does
  // not stop the cut: the second row is still carried out.
  ASSERT_EQ(cut.failures.size(), 1u);
  EXPECT_EQ(cut.failures[0].number, static_cast<int>(ImportFailureNumber::kCutLength));
  EXPECT_EQ(u8(cut.failures[0].field_name), "件名");
  EXPECT_EQ(cut.values[0], u"");
  // The positions still move: the next row starts after the blank that ended the cut (the one
  // inside "Subject: ").
  EXPECT_EQ(u8(cut.values[1]), "a b");
}

TEST(CutLogText, NulMarkerTakesTheStretchBetweenNuls) {
  const RuleTable rules = rules_of({{u"件名", u"key", u"NoTnUlL"}});
  // The length is given because a string built from the literal alone would end at its first NUL,
  // and the text would be only "head".
  const std::u16string text(u"head\0before key after\0tail", 27);
  const MailCut cut = cut_LogText(rules, text);
  // "key" only marks a place inside the field: the value reaches back to the NUL before it and
  // forward to the NUL after it.
  EXPECT_EQ(u8(cut.values[0]), "before key after");
  EXPECT_TRUE(cut.failures.empty());
}

TEST(CutLogText, NulMarkerWithoutNulBeforeIsAFailure) {
  // The two sides are not treated alike. A missing NUL before the key is reported as a failure,
  // whether or not one follows. If only the NUL after it is missing, the row is skipped without a
  // report, like any row whose end is not found.
  const RuleTable rules = rules_of({{u"件名", u"key", u"NoTnUlL"}});
  struct Case {
    const char* name;
    std::u16string text;
    bool failure;
    const char* value;
  };
  const Case cases[] = {
      {"NUL after only", std::u16string(u"before key after\0tail", 21), true, ""},
      // A text without any NUL is a failure too: the file is reported and kept.
      {"no NUL at all", u"before key after", true, ""},
      {"NUL before only: the end is not found, the row is skipped", std::u16string(u"head\0before key", 15), false, ""},
      {"NUL on both sides", std::u16string(u"head\0before key after\0tail", 27), false, "before key after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MailCut cut = cut_LogText(rules, c.text);
    // An ASSERT and not an EXPECT, because the next check reads failures[0], which must exist.
    ASSERT_EQ(cut.failures.size(), c.failure ? 1u : 0u);
    if (c.failure) {
      EXPECT_EQ(cut.failures[0].number, static_cast<int>(ImportFailureNumber::kNulDelimiter));
    }
    EXPECT_EQ(u8(cut.values[0]), c.value);
  }
}

TEST(CutLogText, EmptyTextGivesNothing) {
  // With no characters at all, both kinds of row must stay inside the text: the one with empty
  // delimiters and the one that runs to EOF.
  const RuleTable rules = rules_of({{u"件名", u"", u""}, {u"内容", u"", u"EOF"}});
  const MailCut cut = cut_LogText(rules, u"");
  EXPECT_EQ(cut.values[0], u"");
  EXPECT_EQ(cut.values[1], u"");
}

TEST(CutLogText, MultipartBodyIsReducedToItsFirstPart) {
  const RuleTable rules = rules_of({{u"内容", u"\r\n\r\n", u"EOF"}});
  const std::u16string text =
      u"Subject: m\r\n\r\nThis is a multi-part message in MIME format.\r\n\r\n------=_NextPart_000_0001\r\n"
      u"Content-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\nline one\r\nline two\r\n\r\n"
      u"------=_NextPart_000_0001\r\nContent-Type: text/html\r\nContent-Transfer-Encoding: 7bit\r\n\r\n<p>x</p>\r\n"
      u"------=_NextPart_000_0001--\r\n";
  // The body cut starts behind the first empty line, at the sentence that marks a multipart mail,
  // and is then reduced to the first part. The result is trimmed like any other body, so the
  // breaks before the boundary are gone; take_FirstPart on its own leaves them.
  EXPECT_EQ(u8(cut_LogText(rules, text).values[0]), "line one\r\nline two");
}

// ---- take_FirstPart

struct PartCase {
  const char* name;
  const char16_t* body;
  const char16_t* expected;
};

// take_FirstPart needs the marker sentence in its exact letter case, then a
// Content-Transfer-Encoding line, then an empty line; if one is missing, the body comes back
// unchanged. The part runs from there to the next boundary of the NextPart style. Its content is
// not decoded: "QUJD" stays as it is.
TEST(TakeFirstPart, Cases) {
  // Without a NextPart boundary the part runs to the end less one character: of "--b1--X" the X is
  // lost and "--b1--" stays in the text. An empty line at the very end counts as found and gives
  // an empty part, not the unchanged body.
  static const PartCase cases[] = {
      {"empty", u"", u""},
      {"no marker", u"------=_NextPart_x\r\nContent-Transfer-Encoding: 7bit\r\n\r\nabc\r\n------=_NextPart_x--",
       u"------=_NextPart_x\r\nContent-Transfer-Encoding: 7bit\r\n\r\nabc\r\n------=_NextPart_x--"},
      {"first part",
       u"This is a multi-part message in MIME format.\r\npreamble\r\n------=_NextPart_1\r\nContent-Type: text/plain\r\n"
       u"Content-Transfer-Encoding: 7bit\r\n\r\nline 1\r\nline 2\r\n------=_NextPart_1\r\nrest",
       u"line 1\r\nline 2\r\n"},
      {"first part without encoding line: the first later part that has one",
       u"This is a multi-part message in MIME format.\r\n------=_NextPart_1\r\nContent-Type: text/plain\r\n\r\nA\r\n"
       u"------=_NextPart_1\r\nContent-Transfer-Encoding: base64\r\n\r\nQUJD\r\n------=_NextPart_1--",
       u"QUJD\r\n"},
      {"other boundary style: to the end less the last character",
       u"This is a multi-part message in MIME format.\r\n--b1\r\nContent-Transfer-Encoding: "
       u"7bit\r\n\r\ntext\r\n--b1--X",
       u"text\r\n--b1--"},
      {"no encoding line", u"This is a multi-part message in MIME format.\r\nplain",
       u"This is a multi-part message in MIME format.\r\nplain"},
      {"no blank line after the encoding line",
       u"This is a multi-part message in MIME format.\r\nContent-Transfer-Encoding: 7bit\r\nx",
       u"This is a multi-part message in MIME format.\r\nContent-Transfer-Encoding: 7bit\r\nx"},
      {"blank line at the very end",
       u"This is a multi-part message in MIME format.\r\nContent-Transfer-Encoding: 7bit\r\n\r\n", u""},
      {"marker in other letter case",
       u"this is a multi-part message in MIME format.\r\nContent-Transfer-Encoding: 7bit\r\n\r\nx",
       u"this is a multi-part message in MIME format.\r\nContent-Transfer-Encoding: 7bit\r\n\r\nx"},
  };
  for (const PartCase& c : cases) EXPECT_EQ(u8(take_FirstPart(c.body)), u8(c.expected)) << c.name;
}

// ---- Header lines: "HeAdEr" + name, as the template's mail formats cut.

TEST(CutLogText, HeaderLinesAreTakenOnlyFromTheMailsOwnHeaderBlock) {
  // Each HeAdEr row searches the header block from its beginning. In the first case below,
  // Subject: stands before From: although its rule comes later, and it is still found, which a
  // search from nextStart would miss.
  const RuleTable rules = rules_of({{u"差出人", u"HeAdErFrom: ", u"NeXtItEm"},
                                    {u"宛先", u"HeAdErTo:", u"NeXtItEm"},
                                    {u"件名", u"HeAdErSubject:", u"NeXtItEm"},
                                    {u"日時", u"HeAdErDate: ", u"NeXtItEm"},
                                    {u"内容", u"CrLfCrLf", u"EOF"}});
  struct Case {
    const char* name;
    const char16_t* text;
    const char* sender;
    const char* recipient;
    const char* subject;
    const char* date;
  };
  // The header block ends at the first empty line, so the From: and To: of a forwarded mail are
  // left alone, and a text that begins with an empty line has no block at all. A name counts only
  // at the start of a line: "Delivered-To:" is not "To:", and "Comments: From: q" gives no sender.
  const Case cases[] = {
      {"the first line is a header line", u"Subject: first\r\nFrom: a@example.jp\r\nTo: b@example.jp\r\n\r\nbody",
       "a@example.jp", "b@example.jp", "first", ""},
      {"Date: as the first line", u"Date: Fri, 05 Mar 1999 09:05:07 +0900\r\nFrom: a\r\n\r\nbody", "a", "", "",
       "1999/03/05 9:5:07"},
      {"Resent-Date: and Delivered-To: are other headers",
       u"Delivered-To: x@example.jp\r\nResent-Date: Sat, 06 Mar 1999 10:00:00\r\nFrom: a\r\nTo: y@example.jp\r\n"
       u"Date: Fri, 05 Mar 1999 09:05:07\r\n\r\nbody",
       "a", "y@example.jp", "", "1999/03/05 9:5:07"},
      {"the headers of a forwarded mail in the body are not the mail's own",
       u"From: a\r\nSubject: Fw: note\r\n\r\n---- forwarded ----\r\nFrom: b\r\nTo: c\r\nSubject: note\r\n"
       u"Date: Fri, 05 Mar 1999 09:05:07\r\n",
       "a", "", "Fw: note", ""},
      {"a name inside a line is no header line", u"X-Note: see Subject: z\r\nComments: From: q\r\n\r\nbody", "", "", "",
       ""},
      {"folded lines of the own header are read", u"Subject: one\r\n two\r\nFrom: a\r\n\r\nSubject: body", "a", "",
       "one two", ""},
      {"a file beginning with an empty line has no header block", u"\r\nFrom: a\r\nSubject: s\r\n", "", "", "", ""},
      {"a file without an empty line is all header", u"From: a\r\nSubject: s\r\n", "a", "", "s", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MailCut cut = cut_LogText(rules, c.text);
    EXPECT_EQ(u8(cut.values[0]), c.sender);
    EXPECT_EQ(u8(cut.values[1]), c.recipient);
    EXPECT_EQ(u8(cut.values[2]), c.subject);
    EXPECT_EQ(u8(cut.values[3]), c.date);
    // Several cases lack one or more headers. That leaves the values empty and is not a failure,
    // so such a mail would not raise a question on this account.
    EXPECT_TRUE(cut.failures.empty());
  }
}

}  // namespace
}  // namespace kel
