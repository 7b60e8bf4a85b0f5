// What a reader sees of a mail is in its text: forwarded mails and text attachments after the
// body under their marker lines, the HTML alternative where the plain one falls short.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mime_test_support.h"

namespace kel::mime {
namespace {

testing::Reading read_mail_fixture(const char* name) {
  return testing::read(testing::read_bytes(std::filesystem::path(KEL_TEST_DATA_DIR) / "mail" / name));
}

TEST(MimeAppendix, ForwardedMailAndTextAttachmentFollowTheBody) {
  const testing::Reading r = read_mail_fixture("forwarded_and_text_attachment.eml");
  EXPECT_EQ(r.field("Subject"), "転送: 会議の依頼");
  EXPECT_EQ(r.body(),
            "下のメールを転送します。\r\n"
            "\r\n"
            "---- 転送されたメール ----\r\n"
            "From: 山田太郎 <taro@example.jp>\r\n"
            "Date: Mon, 1 Apr 2024 09:00:00 +0900\r\n"
            "Subject: 会議の依頼\r\n"
            "\r\n"
            "会議室を予約してください。\r\n"
            "zebra\r\n"
            "\r\n"
            "---- 添付テキスト: notes.txt ----\r\n"
            "議事メモ: walrus\r\n"
            "\r\n"
            "添付ファイル: message/rfc822\r\n"
            "添付ファイル: notes.txt\r\n"
            "添付ファイル: report.pdf\r\n");
}

TEST(MimeAppendix, BinaryAttachmentContentStaysOut) {
  const testing::Reading r = read_mail_fixture("forwarded_and_text_attachment.eml");
  EXPECT_EQ(r.body().find("secret pdf"), std::string::npos);
  EXPECT_EQ(r.body().find("JVBERi0"), std::string::npos);
}

TEST(MimeAppendix, ForwardedMailsNestedDeeplyAreCut) {
  // Forwarded twenty times over: the reading stops going deeper but keeps the outer ones.
  std::string mail = "Subject: outer\nFrom: x@y\nContent-Type: message/rfc822\n\n";
  for (int i = 0; i < 20; ++i) mail += "Subject: level " + std::to_string(i) + "\nContent-Type: message/rfc822\n\n";
  mail += "Subject: innermost\n\ndeep text\n";
  const testing::Reading r = testing::read(mail);
  EXPECT_NE(r.body().find("Subject: level 0\r\n"), std::string::npos);
  EXPECT_NE(r.body().find("Subject: level 7\r\n"), std::string::npos);
  EXPECT_EQ(r.body().find("deep text"), std::string::npos);
}

TEST(MimeAppendix, HtmlAlternativeIsTheBodyWhenThePlainOneFallsShort) {
  struct Case {
    const char* what;
    const char* file;
    const char* body_has;
    const char* body_lacks;
  } cases[] = {
      {"plain stub", "alternative_plain_stub.eml", "This week: Dogbert reviews the budget.", "Please view it"},
      {"plain much shorter, HTML in multipart/related", "alternative_plain_shorter.eml",
       "Tracking number: 1Z999 via dogbert express, arriving Friday.", "cid:logo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::Reading r = read_mail_fixture(c.file);
    EXPECT_NE(r.body().find(c.body_has), std::string::npos) << r.body();
    EXPECT_EQ(r.body().find(c.body_lacks), std::string::npos) << r.body();
  }
  // The inline image beside the HTML is still listed.
  EXPECT_NE(read_mail_fixture("alternative_plain_shorter.eml").body().find("添付ファイル: image/png"),
            std::string::npos);
}

}  // namespace
}  // namespace kel::mime
