// Attachments read from a kept original, and saving them into a folder safely.

#include <gtest/gtest.h>

#include "import_test_support.h"
#include "jcode/utf8.h"
#include "mime/attachments.h"
#include "originals/attachment_save.h"

namespace kel {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

// Lists the attachments of mails written as literals and saves them into temporary folders. The
// helper puts the given parts, which must bring their own "--B" lines, behind a plain text body
// that must not be listed itself. list_Attachments yields the decoded name, type, size and bytes
// of each attachment; safe_FileName turns the name into one fit for a folder, and save_Attachment
// writes the bytes, asking through the ui before it replaces a file.
std::string multipart(const std::string& parts) {
  return "From: a@example.jp\nSubject: files\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"B\"\n\n"
         "--B\nContent-Type: text/plain; charset=us-ascii\n\nthe text\n" +
         parts + "--B--\n";
}

struct AttachmentCase {
  const char* what;
  std::string mail;
  // The name as the mail gives it, decoded but not yet made safe, so it may still hold slashes or
  // be empty. saved_as is the name after that step.
  std::u16string name;
  std::string type;
  // Built with an explicit length where the bytes contain zeros: "AAEC/w==" decodes to 00 01 02
  // FF. Left empty for the attached message, which is only searched for its text.
  std::string data;
  std::string saved_as;
};

TEST(Attachments, EachKindIsListedWithItsDecodedNameAndBytes) {
  // In the RFC 2231 case only the first piece names the charset; the pieces join to 報告 and 書.txt
  // before the name is complete. In "../../etc/passwd" each slash becomes "_", which gives
  // ".._.._etc_passwd". A name of dots alone leaves nothing to use, so the number and the type
  // supply "attachment1.zip".
  const AttachmentCase cases[] = {
      {"Base64",
       multipart("--B\nContent-Type: application/octet-stream; name=\"a.bin\"\n"
                 "Content-Disposition: attachment; filename=\"a.bin\"\nContent-Transfer-Encoding: base64\n\n"
                 "AAEC/w==\n"),
       u"a.bin", "application/octet-stream", std::string("\x00\x01\x02\xff", 4), "a.bin"},
      {"quoted-printable",
       multipart("--B\nContent-Type: text/plain; charset=ISO-8859-1\n"
                 "Content-Disposition: attachment; filename=\"note.txt\"\n"
                 "Content-Transfer-Encoding: quoted-printable\n\ncaf=E9 =3D ok\n"),
       u"note.txt", "text/plain", "caf\xe9 = ok", "note.txt"},
      {"nested multipart with an inline image",
       multipart("--B\nContent-Type: multipart/related; boundary=\"R\"\n\n--R\nContent-Type: text/html\n\n<p>x</p>\n"
                 "--R\nContent-Type: image/png\nContent-ID: <img1>\nContent-Transfer-Encoding: base64\n\niVBORw==\n"
                 "--R--\n"),
       u"", "image/png", "\x89PNG", "attachment1.png"},
      {"encoded-word name",
       multipart("--B\nContent-Type: application/pdf; name=\"=?UTF-8?B?5pel5pys6KqeLnBkZg==?=\"\n"
                 "Content-Disposition: attachment\nContent-Transfer-Encoding: base64\n\nJVBERg==\n"),
       u"日本語.pdf", "application/pdf", "%PDF", "日本語.pdf"},
      {"encoded word in ISO-2022-JP",
       multipart("--B\nContent-Type: application/octet-stream\nContent-Disposition: attachment;"
                 " filename=\"=?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?=.doc\"\nContent-Transfer-Encoding: base64\n\nAA==\n"),
       u"日本語.doc", "application/octet-stream", std::string(1, '\0'), "日本語.doc"},
      {"RFC 2231 name with continuations",
       multipart("--B\nContent-Type: application/octet-stream\nContent-Disposition: attachment;\n"
                 " filename*0*=UTF-8''%E5%A0%B1%E5%91%8A;\n filename*1*=%E6%9B%B8.txt\n"
                 "Content-Transfer-Encoding: base64\n\nYQ==\n"),
       u"報告書.txt", "application/octet-stream", "a", "報告書.txt"},
      {"a name with / and ..",
       multipart("--B\nContent-Type: application/octet-stream\nContent-Disposition: attachment;"
                 " filename=\"../../etc/passwd\"\nContent-Transfer-Encoding: base64\n\nYQ==\n"),
       u"../../etc/passwd", "application/octet-stream", "a", ".._.._etc_passwd"},
      {"a name of dots only",
       multipart("--B\nContent-Type: application/zip\nContent-Disposition: attachment;"
                 " filename=\"..\"\nContent-Transfer-Encoding: base64\n\nYQ==\n"),
       u"..", "application/zip", "a", "attachment1.zip"},
      {"an attached message",
       multipart("--B\nContent-Type: message/rfc822\n\nSubject: inner\nFrom: b@example.jp\n\n"
                 "inner text\n"),
       u"inner.eml", "message/rfc822", "", "inner.eml"},
  };
  for (const AttachmentCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<mime::Attachment> found = mime::list_Attachments(c.mail, true);
    // Stops the test on a wrong count, because found[0] is read below. It also shows that the text
    // body is not listed.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(utf8::from_utf16(found[0].name), utf8::from_utf16(c.name));
    EXPECT_EQ(found[0].mime_type, c.type);
    if (c.type != "message/rfc822") {
      EXPECT_EQ(found[0].data, c.data);
    } else {
      EXPECT_NE(found[0].data.find("inner text"), std::string::npos);
    }
    EXPECT_EQ(found[0].size, found[0].data.size());
    // The index counts from 0 but the made-up name counts from 1, so index 0 gives "attachment1".
    EXPECT_EQ(originals::safe_FileName(found[0].name, 0, found[0].mime_type), c.saved_as);

    // Saved into a folder of its own: exactly one file there, with the bytes.
    testing::TempFolder folder;
    testing::ScriptedUi ui;
    const originals::SavedAttachment saved = originals::save_Attachment(ui, found[0], 0, folder.path());
    EXPECT_EQ(saved.outcome, originals::SaveOutcome::Saved);
    // Proves that a name with ".." and slashes can't lead out of the chosen folder.
    EXPECT_EQ(saved.path.parent_path(), folder.path());
    EXPECT_EQ(testing::file_names(folder.path()), std::vector<std::string>{c.saved_as});
    EXPECT_EQ(read_bytes(saved.path), found[0].data);
  }
}

TEST(Attachments, AttachedMessagesAndUnencodedPartsAreTheirBytesAsReceived) {
  // Ends in two empty lines on purpose. The mail adds one more CR LF before the boundary; that one
  // belongs to the delimiter, and all the line ends here must survive.
  const std::string inner =
      "Received: from a.example.jp\r\n    by b.example.jp;\r\n    Thu, 29 Apr 2011 23:34:45 +0900\r\n"
      "Subject: inner\r\n\r\nline one\r\n\r\n\r\n";
  struct Case {
    const char* what;
    std::string mail;
    // The exact bytes expected. Only the line end right before a boundary is taken off, so
    // "body\n\n--O--" leaves "body\n", and the blank after 日 stays. In the uuencode case "#"
    // announces 3 bytes (35 - 32) and "86)C" holds them: 24, 22, 9, 35 make 61 62 63, "abc".
    std::string data;
  } const cases[] = {
      {"an attached message with CR LF, folded fields and empty lines at its end",
       "Subject: x\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: text/plain\r\n\r\n"
       "text\r\n--B\r\nContent-Type: message/rfc822\r\n\r\n" +
           inner + "\r\n--B--\r\n",
       inner},
      {"the last part of a mail without its closing boundary",
       "Subject: x\nContent-Type: multipart/mixed; boundary=B\n\n--B\nContent-Type: text/plain\n\ntext\n--B\n"
       "Content-Type: application/octet-stream; name=a.txt\n\nlast line\n\n",
       "last line\n"},
      {"a mail of CR-only lines: the attached message keeps its CRs",
       "Subject: x\rContent-Type: multipart/mixed; boundary=B\r\r--B\rContent-Type: message/rfc822\r\r"
       "Subject: in\r\rbody\r--B--\r",
       "Subject: in\r\rbody"},
      {"an inner multipart left open, ended by the outer boundary",
       "Subject: x\nContent-Type: multipart/mixed; boundary=O\n\n--O\nContent-Type: multipart/report; boundary=I\n\n"
       "--I\nContent-Type: text/plain\n\ntext\n--I\nContent-Type: message/rfc822\n\nSubject: in\n\nbody\n\n--O--\n",
       "Subject: in\n\nbody\n"},
      {"uuencode whose begin line was folded like a header (a long name in encoded words)",
       "Subject: x\nContent-Type: multipart/mixed; boundary=B\n\n--B\nContent-Type: text/plain\n\ntext\n--B\n"
       "Content-Type: application/octet-stream\nContent-Transfer-Encoding: x-uuencode\n"
       "Content-Disposition: attachment; filename=\"a.bin\"\n\nbegin 664 =?UTF-8?B?5pel5pys6Kqe?=\n"
       " =?UTF-8?B?5pel5pys6Kqe?=\n#86)C\n`\nend\n--B--\n",
       "abc"},
      {"an 8-bit part, padded delimiter lines",
       "Subject: x\nContent-Type: multipart/mixed; boundary=B\n\n--B \nContent-Type: text/plain\n\ntext\n--B\t\n"
       "Content-Type: text/plain; name=b.txt\nContent-Transfer-Encoding: 8bit\n\n\xe6\x97\xa5 \r\n--B--\n",
       "\xe6\x97\xa5 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<mime::Attachment> found = mime::list_Attachments(c.mail, true);
    ASSERT_EQ(found.size(), 1u);
    // Compared byte for byte: CR, LF and CR LF must come back as they were, with no conversion to
    // one kind.
    EXPECT_EQ(found[0].data, c.data);
  }
}

TEST(Attachments, ListingWithoutDataStillGivesSizes) {
  const std::string mail = multipart(
      "--B\nContent-Type: image/gif; name=\"a.gif\"\nContent-Transfer-Encoding: base64\n\nR0lGODlh\n"
      "--B\nContent-Type: text/plain; name=\"b.txt\"\nContent-Disposition: inline\n\nshown text\n");
  // With false the bytes are left out but still counted: "R0lGODlh" is 8 Base64 characters, thus 6
  // bytes.
  const std::vector<mime::Attachment> found = mime::list_Attachments(mail, false);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].size, 6u);
  EXPECT_TRUE(found[0].data.empty());
  EXPECT_TRUE(found[0].shown_inline);
  // The text part with a name is listed although its disposition is inline, while the unnamed text
  // body before it is not.
  EXPECT_EQ(found[1].name, u"b.txt");
  EXPECT_TRUE(mime::list_Attachments("no mail at all", true).empty());
  EXPECT_TRUE(mime::list_Attachments("From: a@example.jp\nSubject: x\n\nplain text only\n", true).empty());
}

TEST(Attachments, ControlCharactersAndEmptyNamesAreMadeSafe) {
  EXPECT_EQ(originals::safe_FileName(u"a\u0001b\tc.txt", 0, "text/plain"), "abc.txt");
  // Blanks alone count as no name, and index 2 gives the number 3.
  EXPECT_EQ(originals::safe_FileName(u"  ", 2, "text/plain"), "attachment3.txt");
  // Dots and blanks at the end are cut off together, however they alternate.
  EXPECT_EQ(originals::safe_FileName(u"name. . ", 0, "x/y"), "name");
  EXPECT_EQ(originals::safe_FileName(u"a\\b", 0, "x/y"), "a_b");
  // The limit counts UTF-8 bytes, not characters: 300 times あ is 900 bytes. The cut has to come
  // out of the stem, since the extension must survive.
  EXPECT_LE(originals::safe_FileName(std::u16string(300, u'あ') + u".txt", 0, "").size(), 200u);
  EXPECT_TRUE(originals::safe_FileName(std::u16string(300, u'あ') + u".txt", 0, "").ends_with(".txt"));
}

TEST(Attachments, AnExistingFileIsReplacedOnlyAfterTheQuestion) {
  mime::Attachment a;
  a.name = u"report.txt";
  a.mime_type = "text/plain";
  a.data = "new";
  testing::TempFolder folder;
  write_bytes(folder.path() / "report.txt", "old");
  // Takes the first free name as well, so that the search has to go on to "report (3).txt".
  write_bytes(folder.path() / "report (2).txt", "older");

  testing::ScriptedUi no;
  // Answering No does not cancel the save; the new bytes go to a free name and both old files keep
  // their content.
  no.default_answer = Answer::No;
  const originals::SavedAttachment kept = originals::save_Attachment(no, a, 0, folder.path());
  ASSERT_EQ(no.questions.size(), 1u);
  EXPECT_EQ(no.questions[0], u"「report.txt」は既にあります。上書きしますか？");
  EXPECT_EQ(kept.outcome, originals::SaveOutcome::SavedFreeName);
  EXPECT_EQ(kept.path, folder.path() / "report (3).txt");
  EXPECT_EQ(read_bytes(folder.path() / "report.txt"), "old");
  EXPECT_EQ(read_bytes(folder.path() / "report (2).txt"), "older");
  EXPECT_EQ(read_bytes(kept.path), "new");

  // Left at its default answer, which lets the replacement go ahead.
  testing::ScriptedUi yes;
  const originals::SavedAttachment replaced = originals::save_Attachment(yes, a, 0, folder.path());
  EXPECT_EQ(replaced.outcome, originals::SaveOutcome::Replaced);
  EXPECT_EQ(read_bytes(folder.path() / "report.txt"), "new");
  // The three are the replaced file and the copies (2) and (3); a temporary file left over from
  // the replacement would make four.
  EXPECT_EQ(testing::file_names(folder.path()).size(), 3u);  // no partial file left

  // A folder that doesn't exist is reported as a failure with its own message.
  const originals::SavedAttachment nowhere = originals::save_Attachment(yes, a, 0, folder.path() / "missing");
  EXPECT_EQ(nowhere.outcome, originals::SaveOutcome::Failed);
  EXPECT_EQ(nowhere.error, originals::kNoFolderMessage);
}

}  // namespace
}  // namespace kel
