// Real mails: the import's path (conv_JisToSjis over the whole file, then decode_EncodedWords) on
// ISO-2022-JP headers and bodies, checked against texts read by hand, and every JIS line checked
// against glibc's decoder; first on the mails of data/, then on the shared corpus when it is there.

#include <iconv.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "corpus.h"
#include "jcode/cp932.h"
#include "jcode/jis_conversion.h"
#include "jcode/mime_decoding.h"
#include "jcode/utf8.h"
#include "jcode_test_util.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(KEL_TEST_DATA_DIR);

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The text of a mail as the import sees it, as UTF-8.
std::string import_text(const std::string& bytes) {
  return utf8::from_utf16(decode_EncodedWords(conv_JisToSjis(cp932::decode(bytes))));
}

struct MailCase {
  const char* file;
  const char* expected;  // a passage of the decoded mail, as UTF-8
};

TEST(JcodeMails, FixtureMailsDecodeToTheTextsReadByHand) {
  static const MailCase cases[] = {
      // Upper- and lower-case encoded words, a word inside quotes, NEC row 13 in a word.
      {"jis_lf.eml", "From: 山田太郎 <taro@example.jp>\nTo: \"花子\" <hanako@example.jp>\n"},
      // Folded subject: each word decoded, the folding between them kept.
      {"jis_lf.eml", "Subject: 試験の件名①\n 続きの行\n"},
      {"jis_lf.eml", " filename=\"添付.txt\"\n"},
      // NEC row 13 and the NEC-selected IBM rows read as CP932 does.
      {"jis_lf.eml", "\n本文の一行目です②ⅱ\n二行目 and ASCII\n"},
      // A CR LF file keeps its line breaks.
      {"jis_crlf.eml", "Subject: 試験の件名①\r\n 続きの行\r\n"},
      {"jis_crlf.eml", "\r\n本文の一行目です②ⅱ\r\n二行目 and ASCII\r\n"},
      // Quoted-printable: "=1B$B" escapes decoded, "=3D" outside kanji and soft breaks kept.
      {"jis_quoted_printable.eml", "<p class=3D\"x\">テストです<img src=3D\"cid:a@example.j=\r\np\">"},
  };
  for (const MailCase& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path path = kData / c.file;
    ASSERT_TRUE(fs::exists(path)) << path;
    EXPECT_NE(import_text(read_file(path)).find(c.expected), std::string::npos) << c.expected << "\nin:\n"
                                                                                << import_text(read_file(path));
  }
}

TEST(JcodeCorpus, RealMailsDecodeToTheTextsReadByHand) {
  KEL_SKIP_WITHOUT_CORPUS("real ISO-2022-JP mails decoded to texts read by hand");
  static const MailCase cases[] = {
      {"jpmobile/spec/unit/email-fixtures/docomo-jis.eml", "Subject: テスト\n"},
      {"jpmobile/spec/unit/email-fixtures/docomo-jis.eml", "\nテスト本文\n"},
      // Quoted-printable HTML: "=1B$B" escapes decoded, "=3D" outside kanji and soft breaks kept.
      {"jpmobile/spec/unit/email-fixtures/docomo-decomail.eml",
       "<FONT color=3D\"#FF4BFF\">テストです<IMG src=3D\"cid:03@110206.172728@______F03B@docomo.ne.j=\r\np\">"},
      {"jpmobile/spec/unit/email-fixtures/iphone-circled-numbers-in-jis.eml", "Subject: テスト①\n"},
      // NEC row 13 and the NEC-selected IBM rows read as CP932 does.
      {"jpmobile/spec/unit/email-fixtures/iphone-circled-numbers-in-jis.eml", "\n丸数字のテストです②ⅱ\n"},
      // Folded subject: each word decoded, the folding between them kept.
      {"jpmobile/spec/unit/email-fixtures/pc-mail-single.eml",
       "Subject: タイトルの長いメールの場合の対\n 処を実装するためのテストケースとして\n "
       "のメールに含まれている件名であるサブ\n ジェクト部分\n"},
      {"sisimai-set-of-emails/maildir/bsd/lhost-office365-13.eml", "Subject: Undeliverable: にゃーん\n"},
      {"sisimai-set-of-emails/maildir/bsd/lhost-mfilter-01.eml",
       "このメールは「m-FILTER」が自動的に生成して送信しています。\nメールサーバーとの通信中、下記の理由により\n"},
      // A CR LF file keeps its line breaks; upper-case encoded words; a word inside quotes.
      {"joruri-mail/test/fixtures/emails/charset/iso-2022-jp_7bit.eml",
       "From: システム <admin@localhost>\r\nTo: システム <admin@localhost>\r\n"
       "Subject: エンコードテスト ISO-2022-JP\r\n"},
      {"joruri-mail/test/fixtures/emails/charset/iso-2022-jp_7bit.eml", "\r\n本文がISO-2022-JPです。\r\n"},
      {"joruri-mail/test/fixtures/emails/charset/iso-2022-jp_7bit.eml", " filename=\"エンコードテスト.txt\"\r\n"},
  };
  for (const MailCase& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path path = corpus::file(c.file);
    ASSERT_TRUE(fs::exists(path)) << path;
    EXPECT_NE(import_text(read_file(path)).find(c.expected), std::string::npos) << c.expected;
  }
}

// Every line of the files under `folder` that holds an ISO-2022-JP kanji run and ends back in Roman/ASCII
// converts as glibc converts it (lines that glibc rejects, such as emoji escapes, are skipped).
// Gives the number of lines compared.
std::size_t compare_JisLinesWithGlibc(const fs::path& folder) {
  const iconv_t cd = iconv_open("CP932", "ISO-2022-JP");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  std::size_t compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.file_size() > 4'000'000) continue;
    const std::string bytes = read_file(entry.path());
    if (bytes.find("\x1B$B") == std::string::npos) continue;
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t last_esc = line.rfind('\x1B');
      if (line.find("\x1B$B") == std::string::npos || last_esc == std::string::npos) continue;
      if (line.compare(last_esc, 3, "\x1B(B") != 0 && line.compare(last_esc, 3, "\x1B(J") != 0) continue;
      if (line.find('=') != std::string::npos) continue;  // quoted-printable text is not plain ISO-2022-JP
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      std::string out(line.size() * 2 + 8, '\0');
      char* src = line.data();
      std::size_t src_left = line.size();
      char* dst = out.data();
      std::size_t dst_left = out.size();
      if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) continue;
      out.resize(out.size() - dst_left);
      ++compared;
      EXPECT_EQ(test::dump(cp932::encode(conv_JisToSjis(cp932::decode(line)))), test::dump(out)) << entry.path() << "\n"
                                                                                                 << test::dump(line);
    }
  }
  iconv_close(cd);
  return compared;
}

TEST(JcodeMails, FixtureJisLinesAgreeWithGlibc) { EXPECT_GE(compare_JisLinesWithGlibc(kData), 4u); }

TEST(JcodeCorpus, JisLinesAgreeWithGlibc) {
  KEL_SKIP_WITHOUT_CORPUS("every JIS line of the real mails compared with glibc");
  EXPECT_GT(compare_JisLinesWithGlibc(corpus::folder()), 0u) << "no JIS lines found under " << corpus::folder();
}

}  // namespace
}  // namespace kel
