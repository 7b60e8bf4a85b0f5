// The original as text for reading, and the private copies of attachments opened with the
// desktop's program.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "import_test_support.h"
#include "jcode/utf8.h"
#include "originals/original_text.h"
#include "originals/private_copy.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

// Each case pairs raw mail bytes with the text expected from them. In the results CR LF becomes LF
// and header words are decoded, yet transfer encodings in the body are left alone: the base64 body
// of the first case comes out as the same base64.
TEST(OriginalText, HeadersAreUnfoldedAndDecodedTheBodyStaysAsReceived) {
  // The mail is a std::string so that it can hold a NUL. The envelope case passes its length, 44,
  // because a plain literal would end at the NUL after "a" and lose the last two bytes.
  struct Case {
    const char* what;
    std::string mail;
    std::u16string text;
  } const cases[] = {
      {"encoded words, a folded field, CR LF line ends",
       "From: =?UTF-8?B?5bGx55SwIOWkqumDjg==?= <yamada@example.jp>\r\nSubject: =?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?=\r\n"
       " =?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?=\r\nContent-Transfer-Encoding: base64\r\n\r\n5pel5pys6Kqe\r\n",
       u"From: 山田 太郎 <yamada@example.jp>\nSubject: 日本語日本語\nContent-Transfer-Encoding: "
       u"base64\n\n5pel5pys6Kqe\n"},
      {"a JIS body without a charset", "Subject: jis\n\n\x1b$BF|K\\8l\x1b(B\n", u"Subject: jis\n\n日本語\n"},
      {"the declared charset reads the raw header bytes and the body",
       "Subject: caf\xe9\nContent-Type: text/plain; charset=\"ISO-8859-1\"\n\ncaf\xe9\n",
       u"Subject: café\nContent-Type: text/plain; charset=\"ISO-8859-1\"\n\ncafé\n"},
      {"a multipart body as it came, boundaries and all",
       "Content-Type: multipart/mixed; boundary=B\n\n--B\nContent-Type: text/plain; charset=UTF-8\n\n"
       "\xe6\x9c\xac\xe6\x96\x87\n--B--\n",
       u"Content-Type: multipart/mixed; boundary=B\n\n--B\nContent-Type: text/plain; charset=UTF-8\n\n本文\n--B--\n"},
      {"an mbox envelope line and a NUL byte", std::string("From a@b Sat Jan  1 00:00:00 2000\nX: 1\n\na\0b\n", 44),
       u"From a@b Sat Jan  1 00:00:00 2000\nX: 1\n\na\uFFFDb\n"},
      {"headers only, no empty line", "Subject: only\r\nX-Empty:\r\n", u"Subject: only\nX-Empty: \n"},
      {"nothing at all", "", u""},
  };
  // Both sides are compared as UTF-8 so that a mismatch prints as readable text, and the trace
  // names the case that failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(utf8::from_utf16(originals::reading_Text(c.mail)), utf8::from_utf16(c.text));
  }
}

// The inner block sets the lifetime of the object under test: the copies are checked inside it,
// their removal after it.
TEST(PrivateCopies, EachCopyIsPrivateHasItsBytesAndGoesWithTheObject) {
  testing::TempFolder parent;
  mime::Attachment a;
  // Used as it stands, this name would lead out of the folder; the slash must come out as an
  // underscore.
  a.name = u"../報告書.pdf";
  a.mime_type = "application/pdf";
  // The length keeps the NUL and the 0xff after it, bytes that handling the data as text would
  // lose or change.
  a.data = std::string("%PDF\0\xff", 6);
  // Declared outside the block, since the folder's path is needed once the object is gone.
  fs::path folder, first, second;
  {
    originals::PrivateCopies copies(parent.path());
    EXPECT_TRUE(copies.folder().empty());  // nothing made before the first copy
    const originals::PrivateCopy one = copies.copy(a, 0);
    // The same attachment and number again: the second copy must get its own path, not overwrite
    // the first.
    const originals::PrivateCopy two = copies.copy(a, 0);
    ASSERT_TRUE(one.error.empty()) << utf8::from_utf16(one.error);
    folder = copies.folder();
    first = one.path;
    second = two.path;
    EXPECT_EQ(folder.parent_path(), parent.path());
    EXPECT_EQ(first.filename(), ".._報告書.pdf");  // the safe name, inside the folder
    EXPECT_EQ(first.parent_path().parent_path(), folder);
    EXPECT_NE(first, second);
    EXPECT_EQ(testing::read_bytes(first), a.data);
    EXPECT_EQ(testing::read_bytes(second), a.data);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(first.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(first.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(fs::exists(folder));

  // The parent folder doesn't exist, so the copy must fail through its result: an empty path and a
  // message.
  originals::PrivateCopies nowhere(parent.path() / "missing");
  const originals::PrivateCopy failed = nowhere.copy(a, 0);
  EXPECT_TRUE(failed.path.empty());
  EXPECT_TRUE(failed.error.starts_with(originals::kNoPrivateFolderMessage));
}

}  // namespace
}  // namespace kel
