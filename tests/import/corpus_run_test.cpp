// Real mail through the whole import: the mails of data/mails and, when it is there, every message
// of the shared corpus; Japanese messages whose fields were read by hand.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "corpus.h"
#include "db/database.h"
#include "import/import_driver.h"
#include "import_test_support.h"

namespace kel {
namespace {

namespace fs = std::filesystem;
using testing::u8;

ImportCounts import_folder(const fs::path& data, const fs::path& transfer, testing::ScriptedUi& ui) {
  db::Database db = db::Database::open(data);
  db::RecordSet formats = db.open_record_set(u"format");
  db::RecordSet names = db.open_record_set(u"名称");
  testing::RecordingView view;
  ProgressBar bar(view);
  const ImportCounts counts = import_Logs(bar, ui, db, formats, names, transfer);
  formats.close();
  names.close();
  db.close();
  return counts;
}

// The messages of the corpus (INDEX.tsv rows that are messages).
std::vector<std::string> corpus_messages() {
  std::ifstream in(corpus::file("INDEX.tsv"));
  std::vector<std::string> files;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) f.push_back(cell);
    if (f.size() > 3 && f[3] == "1") files.push_back(f[1]);
  }
  return files;
}

TEST(CorpusRun, EveryMessageIsTakenOnceAndASecondRunStoresNothing) {
  KEL_SKIP_WITHOUT_CORPUS("the import of every real mail, twice");
  const std::vector<std::string> messages = corpus_messages();
  ASSERT_GT(messages.size(), 1000u);
  testing::TempFolder folder;
  const fs::path transfer = folder.path() / "transfer";
  fs::create_directory(transfer);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%05zu.eml", i);
    fs::copy_file(corpus::file(messages[i]), transfer / name);
  }
  const fs::path data = testing::make_data_file(folder.path());

  testing::ScriptedUi ui;
  const ImportCounts first = import_folder(data, transfer, ui);
  EXPECT_EQ(first.handled(), static_cast<std::int64_t>(messages.size()));
  EXPECT_EQ(first.errors, 0) << (ui.questions.empty() ? "" : u8(ui.questions.front()));
  const auto left = testing::file_names(transfer);
  EXPECT_EQ(static_cast<std::int64_t>(left.size()), std::int64_t{first.duplicates} + first.errors);
  EXPECT_EQ(static_cast<std::int64_t>(testing::stored_mails(data).size()), first.stored);
  // The corpus holds the same mails in LF, CR LF and CR forms: those are duplicates.
  EXPECT_GT(first.duplicates, 0);
  std::printf("corpus run: %s\n", u8(counts_Message(first)).c_str());

  testing::ScriptedUi ui2;
  const ImportCounts second = import_folder(data, transfer, ui2);
  EXPECT_EQ(second.stored, 0);
  EXPECT_EQ(second.handled(), static_cast<std::int64_t>(left.size()));
  EXPECT_EQ(testing::file_names(transfer), left);
  EXPECT_EQ(static_cast<std::int64_t>(testing::stored_mails(data).size()), first.stored);
}

struct HandChecked {
  const char* file;
  const char16_t* subject;
  const char16_t* sender;
  const char16_t* date;        // as the data sheet shows it
  const char16_t* first_line;  // first non-empty line of the stored body
};

// Read by hand from the raw files as the template's MIME reading must give them: header fields
// decoded (the blanks between two encoded words dropped, a folded line's CR LF deleted and a tab
// made a blank), quotes of the sender deleted, the date as written (zone dropped), the body as
// text (the plain part, charset converted; a returned mail follows under its marker line).
const HandChecked kJapanese[] = {
    {"jpmobile/spec/unit/email-fixtures/docomo-jis.eml", u"テスト", u"jpmobile.anonymous@docomo.ne.jp",
     u"2010/03/16 15:18:44", u"テスト本文"},
    {"jpmobile/spec/unit/email-fixtures/pc-mail-single.eml",
     u"タイトルの長いメールの場合の対処を実装するためのテストケースとしてのメールに含まれている件名であるサブ"
     u"ジェクト部分",
     u"Shin-ichiro OGAWA <info@jpmobile.jp>", u"2011/01/17 15:56:25", u"本文です"},
    {"jpmobile/spec/unit/email-fixtures/iphone-circled-numbers-in-jis.eml", u"テスト①", u"<softbank@i.softbank.jp>",
     u"2014/12/29 13:02:07", u"丸数字のテストです②ⅱ"},
    {"jpmobile/spec/unit/email-fixtures/docomo-decomail.eml", u"テスト", u"docomo@docomo.ne.jp", u"2011/02/06 17:30:48",
     u"テストです "},
    {"ruby-mail/spec/fixtures/emails/rfc2822/example14.eml", u"Re: TEST  テストテスト",
     u"Atsushi Yoshida <atsushi@example.com>", u"2011/08/19 10:47:17", u"Hello"},
    {"ruby-mail/spec/fixtures/emails/multi_charset/japanese_shift_jis.eml", u"test", u"xxxxxxx@docomo.ne.jp",
     u"2014/05/28 17:18:19", u"あいうえお"},
    {"sisimai-set-of-emails/maildir/bsd/lhost-mfilter-01.eml", u"failure notice",
     u"POSTMASTER <postmaster@example.com>", u"2011/04/29 23:34:45",
     u"このメールは「m-FILTER」が自動的に生成して送信しています。"},
    {"sisimai-set-of-emails/maildir/bsd/lhost-office365-12.eml", u"Undeliverable: ネコニャーン",
     u"Microsoft Outlook <postmaster@outlook.com>", u"2019/04/17 6:05:15", u"---- 転送されたメール ----"},
    {"sisimai-set-of-emails/maildir/bsd/lhost-office365-13.eml", u"Undeliverable: にゃーん",
     u"<postmaster@kyotoneko.onmicrosoft.com>", u"2017/04/29 23:34:45",
     u"[http://products.office.com/en-us/CMSImages/"
     u"Office365Logo_Orange.png?version=b8d100a9-0a8b-8e6a-88e1-ef488fee0470]"},
    {"sisimai-set-of-emails/maildir/bsd/lhost-trendmicro-01.eml", u"メッセージを配信できません。",
     u"InterScan MSS <postmaster@example.co.jp>", u"2011/04/29 23:34:45", u"..."},
    {"sisimai-set-of-emails/maildir/err/make-test-31.eml", u"メール送信エラー (Error message)",
     u"Mail Administrator <Postmaster@mopera.net>", u"2009/04/28 11:51:03",
     u"このメールに添付されているメッセージは、送信できませんでした。"},
};

std::u16string first_non_empty_line(const std::u16string& body) {
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t end = body.find(u"\r\n", start);
    if (end == std::u16string::npos) end = body.size();
    if (body.find_first_not_of(u" \t", start) < end) return body.substr(start, end - start);
    start = end + 2;
  }
  return {};
}

// The mails of data/mails, written for this test, read by hand. 05 and 06 are 04 with CR and
// CR LF line ends: duplicates. Read as the template's MIME reading must give them.
const HandChecked kFixtures[] = {
    {"01_jis.eml", u"テスト①", u"<keitai@example.ne.jp>", u"2010/03/16 15:18:44", u"テスト本文"},
    {"02_folded.eml", u"長い件名の前半と後半", u"Taro YAMADA <taro@example.jp>", u"2011/01/17 15:56:25", u"本文です"},
    // The blanks between two encoded words drop.
    {"03_mixed.eml", u"Re: TEST 試験試験", u"Sato <sato@example.com>", u"2011/08/19 10:47:17", u"Hello"},
    {"04_sjis.eml", u"test", u"hanako@example.jp", u"2014/05/28 17:18:19", u"さしすせそ"},
};

TEST(MailRun, FixtureMailsReadByHandAndASecondRunStoresNothing) {
  testing::TempFolder folder;
  const fs::path transfer = folder.path() / "transfer";
  fs::create_directory(transfer);
  for (const auto& entry : fs::directory_iterator(fs::path(KEL_TEST_DATA_DIR) / "mails"))
    fs::copy_file(entry.path(), transfer / entry.path().filename());
  const fs::path data = testing::make_data_file(folder.path());
  testing::ScriptedUi ui;
  const ImportCounts first = import_folder(data, transfer, ui);
  EXPECT_EQ(first, (ImportCounts{4, 2, 0}));
  EXPECT_EQ(testing::file_names(transfer), (std::vector<std::string>{"05_sjis_cr.eml", "06_sjis_crlf.eml"}));
  const auto mails = testing::stored_mails(data);
  ASSERT_EQ(mails.size(), std::size(kFixtures));
  for (std::size_t i = 0; i < mails.size(); ++i) {
    const HandChecked& c = kFixtures[i];
    EXPECT_EQ(u8(mails[i].subject), u8(c.subject)) << c.file;
    EXPECT_EQ(u8(mails[i].sender), u8(c.sender)) << c.file;
    EXPECT_EQ(u8(mails[i].date), u8(c.date)) << c.file;
    EXPECT_EQ(u8(first_non_empty_line(mails[i].body)), u8(c.first_line)) << c.file;
    EXPECT_EQ(mails[i].formatno, 1) << c.file;
  }
  testing::ScriptedUi ui2;
  EXPECT_EQ(import_folder(data, transfer, ui2), (ImportCounts{0, 2, 0}));
  EXPECT_EQ(testing::file_names(transfer).size(), 2u);
  EXPECT_EQ(testing::stored_mails(data).size(), std::size(kFixtures));
}

TEST(CorpusRun, JapaneseMessagesReadByHand) {
  KEL_SKIP_WITHOUT_CORPUS("the import of real Japanese mails read by hand");
  testing::TempFolder folder;
  const fs::path transfer = folder.path() / "transfer";
  fs::create_directory(transfer);
  std::vector<const HandChecked*> cases;
  for (const HandChecked& c : kJapanese) cases.push_back(&c);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%02zu.eml", i);
    fs::copy_file(corpus::file(cases[i]->file), transfer / name);
  }
  // The same mail with CR line ends: a duplicate of its LF twin.
  fs::copy_file(corpus::file("sisimai-set-of-emails/maildir/mac/lhost-mfilter-01.eml"), transfer / "99.eml");
  const fs::path data = testing::make_data_file(folder.path());
  testing::ScriptedUi ui;
  const ImportCounts counts = import_folder(data, transfer, ui);
  EXPECT_EQ(counts, (ImportCounts{static_cast<std::int32_t>(cases.size()), 1, 0}));
  EXPECT_EQ(testing::file_names(transfer), std::vector<std::string>{"99.eml"});
  const auto mails = testing::stored_mails(data);
  ASSERT_EQ(mails.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const HandChecked& c = *cases[i];
    EXPECT_EQ(u8(mails[i].subject), u8(c.subject)) << c.file;
    EXPECT_EQ(u8(mails[i].sender), u8(c.sender)) << c.file;
    EXPECT_EQ(u8(mails[i].date), u8(c.date)) << c.file;
    EXPECT_EQ(u8(first_non_empty_line(mails[i].body)), u8(c.first_line)) << c.file;
    EXPECT_EQ(mails[i].formatno, 1) << c.file;
  }
}

}  // namespace
}  // namespace kel
