// The MIME reading on real mail of the shared corpus: one message per kind of encoding, with the
// fields as a careful reading of the message gives them. Skipped when the corpus is absent.

#include <gtest/gtest.h>

#include <string>

#include "corpus.h"
#include "mime_test_support.h"

namespace kel::mime {
namespace {

struct CorpusCase {
  const char* kind;
  const char* file;  // below the corpus folder
  const char* subject_starts;
  const char* from;  // "" when not checked
  const char* first_body_line;
  const char* body_has;  // "" for none
};

// clang-format off
const CorpusCase kCases[] = {
    {"UTF-8 B words, emoji", "jpmobile/spec/unit/email-fixtures/iphone-unicode-emoji.eml",
     "絵文字🎅", "\"jpmobile@i.softbank.jp\" <jpmobile@i.softbank.jp>", "🎄❣", ""},
    {"Q words with underscores", "notmuch-corpora/test/corpora/broken/empty-part",
     "Post to freebsd-hackers@FreeBSD.org denied: Re: rcd(8) - new service manager daemon", "", "", ""},
    {"UTF-8 words folded over four lines", "ruby-mail/spec/fixtures/emails/multi_charset/japanese_attachment_long_name.eml",
     "まみむめもまみむめもまみむめもまみむめもまみむめもまみむめもまみむめもまみむめもまみむめもまみむめも",
     "Mikel Lindsaar <mikel@test.lindsaar.net>", "",
     "添付ファイル: かきくけこかきくけこかきくけこかきくけこかきくけこ.txt"},
    {"ISO-2022-JP with NEC and IBM characters", "jpmobile/spec/unit/email-fixtures/iphone-circled-numbers-in-jis.eml",
     "テスト①", "<softbank@i.softbank.jp>", "丸数字のテストです②ⅱ", ""},
    {"Shift_JIS Base64 body, RFC 2231 file name", "joruri-mail/test/fixtures/emails/charset/shift_jis.eml",
     "エンコードテスト Shift_JIS", "システム <admin@localhost>", "エンコードテスト", "添付ファイル: エンコードテスト.txt"},
    {"EUC-JP Base64 body", "joruri-mail/test/fixtures/emails/charset/euc-jp.eml",
     "エンコードテスト EUC-JP", "システム <admin@localhost>", "エンコードテスト", "添付ファイル: エンコードテスト.txt"},
    {"HTML only", "notmuch-corpora/test/corpora/html/attribute-text",
     "test html attachment", "David Bremner <david@example.net>", "hunter2", ""},
    {"alternative, Shift_JIS with carrier emoji", "jpmobile/spec/unit/email-fixtures/softbank-gmail-sjis.eml",
     "テスト", "<softbank@softbank.ne.jp>", "テストです\uE6B4", ""},  // the emoji: CP932 user area
    {"attachments, RFC 2231 names", "joruri-mail/test/fixtures/emails/attachment/disposition_case.eml",
     "添付ファイル RFC2231テスト", "admin@localhost", "admin@localhost",
     "添付ファイル: テスト.txt\r\n添付ファイル: テスト.txt"},
    {"ISO-2022-JP body labelled so, quoted-printable JIS", "jpmobile/spec/unit/email-fixtures/au-decomail2.eml",
     "Fwd: 【NurseryMail】", "au@ezweb.ne.jp", "iPhoneから送信", ""},
};
// clang-format on

TEST(MimeCorpus, ReadsEachKind) {
  KEL_SKIP_WITHOUT_CORPUS("the MIME reading of real mail");
  for (const CorpusCase& c : kCases) {
    SCOPED_TRACE(std::string(c.kind) + ": " + c.file);
    const std::string bytes = testing::read_bytes(corpus::file(c.file));
    ASSERT_FALSE(bytes.empty());
    const testing::Reading r = testing::read(bytes);
    EXPECT_TRUE(r.field("Subject").starts_with(c.subject_starts)) << r.field("Subject");
    if (*c.from) {
      EXPECT_EQ(r.field("From"), c.from);
    }
    if (*c.first_body_line) {
      EXPECT_EQ(r.first_body_line(), c.first_body_line);
    }
    if (*c.body_has) {
      EXPECT_NE(r.body().find(c.body_has), std::string::npos) << r.body();
    }
    // Nothing of the reading is a replacement character: every charset was read.
    EXPECT_EQ(r.text.find(u'\uFFFD'), std::u16string::npos);
  }
}

// Real mails where a mail reader shows more than the plain part: the HTML alternative where the
// plain one is empty or much shorter, and the returned or forwarded mail inside.
TEST(MimeCorpus, WhatAReaderSeesIsInTheBody) {
  KEL_SKIP_WITHOUT_CORPUS("the bodies of real mail with HTML alternatives and forwarded mails");
  struct Case {
    const char* kind;
    const char* file;
    const char* body_has;
  } cases[] = {
      {"empty plain alternative", "sisimai-set-of-emails/maildir/bsd/rhost-gsuite-12.eml",
       "** Message not delivered **\r\n"},
      {"forwarded mail of a bounce", "sisimai-set-of-emails/maildir/bsd/rhost-gsuite-12.eml",
       "\r\n\r\n---- 転送されたメール ----\r\nFrom: \"Neko Nyaan\" <sironeko@example.net>\r\n"
       "Date: Thu, 29 Apr 2017 23:34:45 +0000\r\nSubject: Nyaan\r\n\r\nNyaan\r\n\r\n添付ファイル: icon.png\r\n"},
      {"plain alternative under half the HTML's text", "spamassassin-tdata/t/data/nice/dkim/MIMEsimple_04",
       "jujube dudley caliphate"},
      {"forwarded mail, CR line ends, its own alternatives",
       "sisimai-set-of-emails/maildir/mac/lhost-amazonworkmail-01.eml",
       "Status: 5.1.1\r\n\r\n---- 転送されたメール ----\r\nFrom: shironeko <shironeko@nyaan.example.awsapps.com>\r\n"
       "Date: Thu, 14 Jan 2016 07:45:09 +0000\r\nSubject: Nyaaaaan\r\n\r\nにゃーん\r\n\r\n添付ファイル: "
       "message/rfc822\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + ": " + c.file);
    const testing::Reading r = testing::read(testing::read_bytes(corpus::file(c.file)));
    EXPECT_NE(r.body().find(c.body_has), std::string::npos) << r.body();
  }
}

}  // namespace
}  // namespace kel::mime
