// The MIME reading on small mails of our own: one per kind of header and body encoding, and
// broken mail.

#include <gtest/gtest.h>

#include <string>

#include "mime/charset_text.h"
#include "mime/header_text.h"
#include "mime/html_text.h"
#include "mime_test_support.h"

namespace kel::mime {
namespace {

using testing::read;
using testing::u8;

// Checks the decoding of header text, charsets and HTML on their own, then the reading of whole
// small mails written as string literals. The direct tests turn the UTF-16 result into UTF-8 with
// u8() to compare it. The MimeReading tests pass raw bytes to read() and look at the text through
// field(), body() and first_body_line(), which split it at the first empty line. The tests share
// no state and read no files.
TEST(HeaderText, DecodesEncodedWords) {
  struct Case {
    const char* raw;
    const char* want;
  } cases[] = {
      {"=?UTF-8?B?5pel5pys6Kqe?=", "日本語"},                                    // UTF-8 B
      {"=?utf-8?Q?caf=C3=A9_au_lait?=", "café au lait"},                         // Q, underscore = blank
      {"=?UTF-8?B?5pel5pys?= =?UTF-8?B?6Kqe?=", "日本語"},                       // blank between words drops
      {"=?UTF-8?B?5pel5g==?=\r\n =?UTF-8?B?nKzoqp4=?=", "日本語"},               // character split across words
      {"=?ISO-2022-JP?B?GyRCLSEbKEI=?= =?ISO-2022-JP?B?GyRCeSEbKEI=?=", "①纊"},  // NEC row 13, IBM rows
      {"=?shift_jis?B?gqCCog==?=", "あい"},                                      // Shift_JIS
      {"=?EUC-JP?B?pKKkpA==?=", "あい"},                                         // EUC-JP
      {"=?iso-8859-1?q?Andr=E9?= Pirard <a@b>", "André Pirard <a@b>"},           // Latin-1, then text
      {"\"=?UTF-8?B?5bGx55Sw?=\" <y@x>", "\"山田\" <y@x>"},                      // inside quotes
      {"=?UTF-8*ja?B?8J+Ygg==?=", "😂"},                                          // language suffix, emoji
      {"plain text", "plain text"},
      {"=?UNICODE-1-1-UTF-7?Q?+MKgw8zCzMPwwyTDGMLkwyA- x?=", "エンコードテスト x"},  // UTF-7, blank inside
      {"=?bogus-charset?B?YWJj?=", "abc"},                                           // unknown charset: guessed
      {"=?UTF-8?X?abc?= rest", "=?UTF-8?X?abc?= rest"},                              // unknown encoding stays
      {"a =?UTF-8?B?!!!?= b", "a  b"},                                               // bad Base64 gives nothing
      {"\x1b$B$\"\x1b(B", "あ"},                                                     // raw JIS
      {"\xe6\x97\xa5 raw UTF-8", "日 raw UTF-8"},
  };
  // The bytes of adjacent words have to be joined before the charset is applied. In the
  // split-character case the first word gives E6 97 A5 E6 and the second 9C AC E8 AA 9E, so 本 (E6
  // 9C AC) exists only in the joined bytes.
  for (const Case& c : cases) EXPECT_EQ(u8(decode_HeaderText(c.raw)), c.want) << c.raw;
}

TEST(CharsetText, KeepsCharactersOutsideShiftJis) {
  // Byte 0x80 is the euro sign in windows-1252 but a control character in ISO-8859-1, so the two
  // charsets can't share one table here.
  EXPECT_EQ(u8(decode_Charset("caf\xe9 \x80", "windows-1252")), "café €");
  // The emoji lies above U+FFFF and takes a surrogate pair in the UTF-16 result. Neither it nor 丂
  // can be written in Shift JIS, so a detour through that charset would lose both.
  EXPECT_EQ(u8(decode_Charset("\xf0\x9f\x98\x80 \xe4\xb8\x82", "utf-8")), "😀 丂");
  EXPECT_EQ(u8(decode_Charset("\x87\x40", "Shift_JIS")), "①");
  // Row 13, cell 1 again: 0xAD - 0xA0 = 13 and 0xA1 - 0xA0 = 1, the same character as 87 40 in
  // Shift JIS.
  EXPECT_EQ(u8(decode_Charset("\xad\xa1", "euc-jp")), "①");
  // Labelled ISO-2022-JP but EUC-JP inside; no label at all: guessed.
  EXPECT_EQ(u8(decode_Charset("\xa4\xb3\xa4\xf3\xa4\xcb\xa4\xc1\xa4\xcf", "iso-2022-jp")), "こんにちは");
  EXPECT_EQ(u8(guess_Text("\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd")), "こんにちは");
  EXPECT_EQ(u8(guess_Text("\xa4\xb3\xa4\xf3\xa4\xcb\xa4\xc1\xa4\xcf")), "こんにちは");
  // A label that names no known charset must not empty the text.
  EXPECT_EQ(u8(decode_Charset("abc", "x-unknown")), "abc");
}

// Title, style and script content is dropped. The paragraph's end leaves an empty line, while <br>
// gives a single line end. Both forms of numeric entity occur: &#x32; is "2", which completes
// "line2", and &#26085; is U+65E5, 日.
TEST(HtmlText, TagsRemovedLinesKept) {
  EXPECT_EQ(u8(text_Of_Html(u"<html><head><title>t</title><style>p{}</style></head><body><p>Hello&nbsp;&amp; "
                            u"<b>you</b></p><div>line&#x32;<br>next &#26085;</div><script>x<y</script></body>")),
            "Hello & you\r\n\r\nline2\r\nnext 日");
  // A "<" followed by a blank opens no tag, and an entity with an unknown name stays as it was
  // written.
  EXPECT_EQ(u8(text_Of_Html(u"a < b &unknown; c")), "a < b &unknown; c");
}

// The mails of one kind each, with what their reading must give.
struct MailCase {
  const char* name;
  // A std::string because the nul_bytes mail holds zero bytes and is built with its length, 31. A
  // plain C string would end after "Subject: n".
  std::string mail;
  const char* subject;
  const char* from;
  // Compared in every case, so "" demands an empty first line, as for the mail whose boundary
  // never occurs; it does not switch the check off.
  const char* first_body_line;
  const char* body_has;  // also somewhere in the body (attachment lines); "" for none
};

// Puts a CR before each LF, so "a\n" becomes "a\r\n". The input must have bare LF line ends,
// because an existing CR LF would come out as CR CR LF.
std::string crlf(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// To add a kind of mail, add an entry here; ReadsEachKind runs them all. In the raw JIS body the
// bytes between the two escapes are read in pairs: $" is あ, -! is ①, -" is ② and y! is 纊.
std::vector<MailCase> mail_cases() {
  // Broken Base64 is read by skipping foreign characters: "aGVsbG8g!!!d29y bGQ=" loses the "!"
  // signs and the blank, and the rest decodes to "hello world". A NUL ends a header value, so the
  // subject is "n", but in the body it is just dropped, which gives "body".
  return {
      {"utf8_base64",
       "From: =?UTF-8?B?5bGx55Sw?= <y@x.jp>\nSubject: =?UTF-8?B?44GT44KT44Gr44Gh44GvIPCfmIA=?=\n"
       "Date: Tue, 19 Apr 2011 10:17:40 +0900\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
       "Content-Transfer-Encoding: base64\n\n5pys5paH44Gn44GZ44CCCg==\n",
       "こんにちは 😀", "山田 <y@x.jp>", "本文です。", ""},
      {"q_underscores",
       crlf("From: Andre <a@b.fr>\nSubject: =?iso-8859-1?Q?Caf=E9_cr=E8me_br=FBl=E9e?=\n"
            "Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
            "Cr=E8me br=FBl=E9e =\nsoft break\n"),
       "Café crème brûlée", "Andre <a@b.fr>", "Crème brûlée soft break", ""},
      {"split_multibyte", "Subject: =?UTF-8?B?5pel5g==?=\n =?UTF-8?B?nKzoqp4=?=\nFrom: x@y\n\nbody\n", "日本語", "x@y",
       "body", ""},
      {"jis_nec_ibm",
       "Subject: =?ISO-2022-JP?B?GyRCLSEtIhsoQg==?=\nFrom: x@y\nContent-Type: text/plain; charset=ISO-2022-JP\n\n"
       "\x1b$B$\"-!-\"y!\x1b(B end\n",
       "①②", "x@y", "あ①②纊 end", ""},
      {"shift_jis_body",
       "Subject: sjis\nFrom: x@y\nContent-Type: text/plain; charset=Shift_JIS\nContent-Transfer-Encoding: 8bit\n\n"
       "\x82\xa0\x87\x40\x88\x9f\n",
       "sjis", "x@y", "あ①亜", ""},
      {"euc_jp_body", "Subject: euc\nFrom: x@y\nContent-Type: text/plain; charset=euc-jp\n\n\xa4\xa2\xb0\xa1\n", "euc",
       "x@y", "あ亜", ""},
      {"undeclared_sjis", "Subject: guess\nFrom: x@y\n\n\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\n", "guess", "x@y",
       "こんにちは", ""},
      {"html_only",
       "Subject: html\nFrom: x@y\nContent-Type: text/html; charset=utf-8\n\n<html><body><p>Hello <b>HTML</b>"
       "</p></body></html>\n",
       "html", "x@y", "Hello HTML", ""},
      {"alternative",
       "Subject: alt\nFrom: x@y\nContent-Type: multipart/alternative; boundary=XX\n\n--XX\n"
       "Content-Type: text/html; charset=utf-8\n\n<p>rich</p>\n--XX\n"
       "Content-Type: text/plain; charset=utf-8\n\nplain text\n--XX--\n",
       "alt", "x@y", "plain text", ""},
      {"attachments",
       "Subject: att\nFrom: x@y\nContent-Type: multipart/mixed; boundary=\"b1\"\n\nThis is a multi-part message in "
       "MIME format.\n--b1\nContent-Type: text/plain; charset=utf-8\n\nsee attached\n--b1\n"
       "Content-Type: application/pdf\nContent-Transfer-Encoding: base64\n"
       "Content-Disposition: attachment; filename*=UTF-8''%E5%A0%B1%E5%91%8A.pdf\n\nJVBERi0=\n--b1\n"
       "Content-Type: image/png; name=\"=?UTF-8?B?5YaZ55yf?=.png\"\nContent-Transfer-Encoding: base64\n\n"
       "iVBORw0=\n--b1--\n",
       "att", "x@y", "see attached", "添付ファイル: 報告.pdf\r\n添付ファイル: 写真.png\r\n"},
      {"bad_base64_unknown_charset",
       "Subject: broken\nFrom: x@y\nContent-Type: text/plain; charset=x-no-such\nContent-Transfer-Encoding: base64\n\n"
       "aGVsbG8g!!!d29y bGQ=\n",
       "broken", "x@y", "hello world", ""},
      {"missing_boundary",
       "Subject: nob\nFrom: x@y\nContent-Type: multipart/mixed; boundary=NEVER\n\ntext without parts\n", "nob", "x@y",
       "", ""},
      {"raw_latin1_header_lower_case_name",
       "from: x@y\nSubject: Forma\xe7\xe3o\nContent-Type: text/plain; charset=iso-8859-1\n\nol\xe1\n", "Formação",
       "x@y", "olá", ""},
      {"content_type_without_subtype_is_plain_text",
       "Subject: b\nFrom: x@y\nContent-Type: text plain\n\ntotally <br> natural\n", "b", "x@y", "totally <br> natural",
       ""},
      {"nul_bytes", std::string("Subject: n\0ul\nFrom: x@y\n\nbo\0dy\n", 31), "n", "x@y", "body", ""},
  };
}

TEST(MimeReading, ReadsEachKind) {
  for (const MailCase& c : mail_cases()) {
    SCOPED_TRACE(c.name);
    const testing::Reading r = read(c.mail);
    // Nothing may stand before the first header line of the reading, not even an empty line,
    // because field() and body() take the first empty line as the end of the header.
    EXPECT_TRUE(r.text.starts_with(u"From: ") || r.text.starts_with(u"Subject: ")) << u8(r.text);
    EXPECT_EQ(r.field("Subject"), c.subject);
    // field() matches names in their exact case, so the mail that writes "from: x@y" passes only
    // if the reading puts the name out as "From".
    EXPECT_EQ(r.field("From"), c.from);
    EXPECT_EQ(r.first_body_line(), c.first_body_line);
    if (*c.body_has) {
      EXPECT_NE(r.body().find(c.body_has), std::string::npos) << r.body();
    }
  }
}

TEST(MimeReading, TextAttachmentFollowsTheBodyUnderItsMarker) {
  // The attachment has no filename in its Content-Disposition, so the name in the marker must come
  // from the name parameter of Content-Type.
  const std::string mail =
      "Subject: a\nFrom: x@y\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
      "Content-Type: text/plain\n\nhello\n--b\nContent-Type: text/plain; name=notes.txt\n"
      "Content-Disposition: attachment\n\nSECRET CONTENT\n--b--\n";
  const testing::Reading r = read(mail);
  // The whole body is compared, which fixes the order: body text, marker line, attachment text,
  // then the list of attachments, with an empty line between the blocks.
  EXPECT_EQ(r.body(),
            "hello\r\n\r\n---- 添付テキスト: notes.txt ----\r\nSECRET CONTENT\r\n\r\n添付ファイル: notes.txt\r\n");
}

// Guards against input that would exhaust the stack or flood the text. The nested mail only has to
// come back with its subject; whether the innermost text is reached is not checked.
TEST(MimeReading, DeepNestingAndLargeAttachmentsAreRead) {
  std::string deep = "Subject: deep\nFrom: x@y\n";
  const int depth = 1000;
  // Each pass ends with an opening delimiter line, so the Content-Type line of the next pass
  // becomes the header of the part just opened.
  for (int i = 0; i < depth; ++i)
    deep += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n--b" + std::to_string(i) + "\n";
  deep += "Content-Type: text/plain\n\ninnermost\n";
  // Closes the boundaries from the inside out, b999 first and b0 last.
  for (int i = depth - 1; i >= 0; --i) deep += "--b" + std::to_string(i) + "--\n";
  const testing::Reading r = read(deep);
  EXPECT_EQ(r.field("Subject"), "deep");

  std::string big =
      "Subject: big\nFrom: x@y\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
      "Content-Type: text/plain\n\nsmall body\n--b\nContent-Type: application/octet-stream; name=big.bin\n"
      "Content-Transfer-Encoding: base64\n\n";
  // 76 is a multiple of 4, so each line is complete Base64 by itself and stands for 57 bytes.
  const std::string line(76, 'A');
  while (big.size() < (50u << 20)) big += line + "\n";
  big += "--b--\n";
  const testing::Reading b = read(big);
  EXPECT_EQ(b.first_body_line(), "small body");
  EXPECT_NE(b.body().find("添付ファイル: big.bin"), std::string::npos);
  // Over 50 MiB go in and fewer than 1000 UTF-16 units come out, so the attachment appears by name
  // only.
  EXPECT_LT(b.text.size(), 1000u);
}

TEST(MimeReading, NoMessageAtAllComesBackAsText) {
  const testing::Reading r = read("just some words\nand more");
  EXPECT_NE(u8(r.text).find("just some words"), std::string::npos);
  // The bound leaves room for a few line ends, since an empty mail need not give an empty text.
  EXPECT_TRUE(read("").text.size() < 8);
}

TEST(MimeReading, MboxEnvelopeLineAndBomAreSkipped) {
  // The byte order mark is a literal of its own because the F of "From" is a hex digit and would
  // otherwise be read as part of the \xBF escape. The envelope line has no colon after "From", so
  // it must not be mistaken for the From field.
  const testing::Reading r = read(
      "\xEF\xBB\xBF"
      "From someone@x Mon Jan  1 00:00:00 2024\nSubject: s\nFrom: x@y\n\nb\n");
  EXPECT_EQ(r.field("Subject"), "s");
  EXPECT_EQ(r.field("From"), "x@y");
}

TEST(MimeReading, MixedLineEndsKeepTheLastCharacterBeforeABoundary) {
  // LF lines with a closing boundary line ended by CR LF (as a CR-only mail leaves an mbox), and
  // CR-only lines with a final CR LF: the part's text keeps its last character.
  for (const char* mail : {"Subject: s\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"B\"\n\n--B\n"
                           "Content-Type: text/plain\n\nTEST BLOCK\n--B--\r\n",
                           "Subject: s\rMIME-Version: 1.0\rContent-Type: multipart/mixed; boundary=\"B\"\r\r--B\r"
                           "Content-Type: text/plain\r\rTEST BLOCK\r--B--\r\n"}) {
    SCOPED_TRACE(mail);
    const testing::Reading r = read(mail);
    // Taking one character too many as the line end before the boundary would leave "TEST BLOC"
    // and fail here.
    EXPECT_NE(r.body().find("TEST BLOCK"), std::string::npos) << r.body();
  }
}

}  // namespace
}  // namespace kel::mime
