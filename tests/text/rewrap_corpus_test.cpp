// The re-wrap over real mails: the mails of data/ and, when it is there, the shared corpus; Shift
// JIS files as they are, JIS files after the JIS to Shift JIS conversion, line ends made CR LF as the
// mail reader does.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "corpus.h"
#include "jcode/cp932.h"
#include "jcode/jis_conversion.h"
#include "rewrap_properties.h"
#include "rewrap_reference.h"
#include "text/rewrap.h"
#include "text_notation.h"

namespace kel {
namespace {

namespace fs = std::filesystem;
const std::string kData = std::string(KEL_TEST_DATA_DIR) + "/";

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return std::move(ss).str();
}

// Lone LF and lone CR become CR LF.
std::u16string with_crlf(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      out += u"\r\n";
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (c == u'\n') {
      out += u"\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

struct CorpusMail {
  std::string file;
  std::size_t bytes = 0;
  bool jis = false;
};

std::vector<CorpusMail> corpus_mails() {
  std::ifstream index(corpus::file("INDEX.tsv"));
  std::string line;
  std::vector<CorpusMail> mails;
  if (!std::getline(index, line)) return mails;
  std::map<std::string, std::size_t> column;
  auto split = [](const std::string& row) {
    std::vector<std::string> cells;
    std::istringstream ss(row);
    std::string cell;
    while (std::getline(ss, cell, '\t')) cells.push_back(cell);
    return cells;
  };
  const std::vector<std::string> header = split(line);
  for (std::size_t i = 0; i < header.size(); ++i) column[header[i]] = i;
  auto cell = [&](const std::vector<std::string>& cells, const char* name) {
    const std::size_t i = column.at(name);
    return i < cells.size() ? cells[i] : std::string();
  };
  while (std::getline(index, line)) {
    const std::vector<std::string> cells = split(line);
    if (cell(cells, "is_msg") != "1") continue;
    CorpusMail mail;
    mail.file = corpus::file(cell(cells, "file")).string();
    mail.bytes = std::stoul(cell(cells, "bytes"));
    mail.jis = cell(cells, "body_jis_raw") == "1" || cell(cells, "qp_esc") == "1";
    mails.push_back(mail);
  }
  return mails;
}

std::u16string mail_text(const CorpusMail& mail) {
  std::u16string text = cp932::decode(read_bytes(mail.file));
  if (mail.jis) text = conv_JisToSjis(text);
  return with_crlf(text);
}

// Re-wraps every mail at several widths: the promises of the re-wrap hold, and small mails come out
// as the literal reading of the rules gives them. Counts the JIS mails that held kanji (which shows
// that the JIS bodies were really converted). Stops at the first mail that fails.
void check_RewrapOfMails(const std::vector<CorpusMail>& mails, int& jis_mails_with_kanji) {
  jis_mails_with_kanji = 0;
  for (const CorpusMail& mail : mails) {
    const std::u16string text = mail_text(mail);
    if (mail.jis && std::any_of(text.begin(), text.end(), [](char16_t c) { return cp932::is_double_byte(c); })) {
      ++jis_mails_with_kanji;
    }
    for (int lenmoji : {2, 5, 38, 80}) {
      for (int csw : {0, 3}) {
        const std::u16string out =
            mojisuu_henkan_sub(text, static_cast<std::int16_t>(lenmoji), static_cast<std::int16_t>(csw));
        ASSERT_TRUE(test::keeps_rewrap_promises(text, out, lenmoji, csw))
            << mail.file << " lenmoji=" << lenmoji << " csw=" << csw;
        if (mail.bytes <= 4096 && lenmoji == 38) {
          ASSERT_EQ(out, test::literal_rewrap(text, lenmoji, csw)) << mail.file << " csw=" << csw;
        }
      }
    }
  }
}

TEST(RewrapMails, FixtureMailsKeepTheirCharactersAndWidths) {
  const std::vector<CorpusMail> mails = {{kData + "sjis_body.eml", 0, false}, {kData + "jis_body.eml", 0, true}};
  for (const CorpusMail& mail : mails) ASSERT_TRUE(fs::exists(mail.file)) << mail.file;
  int jis_mails_with_kanji = 0;
  check_RewrapOfMails(mails, jis_mails_with_kanji);
  EXPECT_EQ(jis_mails_with_kanji, 1);
}

TEST(RewrapCorpus, RealMailsKeepTheirCharactersAndWidths) {
  KEL_SKIP_WITHOUT_CORPUS("the re-wrap of every real mail at four widths");
  const std::vector<CorpusMail> mails = corpus_mails();
  ASSERT_GT(mails.size(), 1000u) << "corpus index not readable under " << corpus::folder();
  int jis_mails_with_kanji = 0;
  check_RewrapOfMails(mails, jis_mails_with_kanji);
  EXPECT_GT(jis_mails_with_kanji, 30);
}

std::u16string body_of(const std::string& file) {
  const std::u16string text = with_crlf(cp932::decode(read_bytes(file)));
  const std::size_t header_end = text.find(u"\r\n\r\n");
  return header_end == std::u16string::npos ? std::u16string() : text.substr(header_end + 4);
}

// A Shift JIS body with short lines, blank lines and sentence ends, worked out by hand.
TEST(RewrapMails, ShiftJisMailBody) {
  const std::u16string body = body_of(kData + "sjis_body.eml");
  ASSERT_EQ(test::show(body),
            test::show(test::T("さしすせそ↵↵これは折り返しの試験用の文章です。↵↵どうぞよろしくお願いいたします！↵")));
  EXPECT_EQ(test::show(mojisuu_henkan_sub(body, 10, 0)),
            test::show(test::T("さしすせそ↵これは折り返しの試験↵用の文章です。↵どうぞよろしくお願い↵いたします！↵")));
  EXPECT_EQ(test::show(mojisuu_henkan_sub(body, 38, 0)),
            test::show(test::T("さしすせそ↵これは折り返しの試験用の文章です。↵どうぞよろしくお願いいたします！↵")));
}

TEST(RewrapCorpus, ShiftJisMailBody) {
  KEL_SKIP_WITHOUT_CORPUS("the re-wrap of a real Shift JIS mail worked out by hand");
  const std::u16string body =
      body_of(corpus::file("ruby-mail/spec/fixtures/emails/multi_charset/japanese_shift_jis.eml").string());
  ASSERT_EQ(
      test::show(body),
      test::show(test::T("あいうえお↵↵このメールはテスト用のメールです。↵↵今後ともよろしくお願い申し上げます！↵")));
  EXPECT_EQ(
      test::show(mojisuu_henkan_sub(body, 10, 0)),
      test::show(test::T("あいうえお↵このメールはテスト用↵のメールです。↵今後ともよろしくお願↵い申し上げます！↵")));
  EXPECT_EQ(test::show(mojisuu_henkan_sub(body, 38, 0)),
            test::show(test::T("あいうえお↵このメールはテスト用のメールです。↵今後ともよろしくお願い申し上げます！↵")));
}

}  // namespace
}  // namespace kel
