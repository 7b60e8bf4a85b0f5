// Export of records as mail: the kept original byte for byte, else a mail built from the fields;
// mboxrd quoting; export then import into a new data file gives the same records.

#include <gtest/gtest.h>

#include <set>

#include "corpus.h"
#include "export/mail_builder.h"
#include "export/mail_export.h"
#include "export/mbox_format.h"
#include "originals_fixture.h"

namespace kel::testing {
// Two records hold the same mail (ID and the format aside).
bool operator==(const StoredMail& a, const StoredMail& b) {
  return a.sender == b.sender && a.date == b.date && a.recipient == b.recipient && a.cc == b.cc &&
         a.subject == b.subject && a.body == b.body;
}
void PrintTo(const StoredMail& m, std::ostream* os) {
  *os << "{" << utf8::from_utf16(m.sender) << " | " << utf8::from_utf16(m.date) << " | "
      << utf8::from_utf16(m.recipient) << " | " << utf8::from_utf16(m.cc) << " | " << utf8::from_utf16(m.subject)
      << " | " << utf8::from_utf16(m.body).substr(0, 200) << "}\n";
}
}  // namespace kel::testing

namespace kel {
namespace {

namespace fs = std::filesystem;

using testing::mime_mail;
using testing::OriginalsTest;
using testing::read_bytes;
using testing::StoredMail;
using testing::write_bytes;

// The fields of each record, in an order that depends on nothing but the fields.
std::vector<StoredMail> sorted_mails(const fs::path& data) {
  std::vector<StoredMail> mails = testing::stored_mails(data);
  std::sort(mails.begin(), mails.end(), [](const StoredMail& a, const StoredMail& b) {
    return std::tie(a.date, a.subject, a.sender, a.recipient, a.cc, a.body) <
           std::tie(b.date, b.subject, b.sender, b.recipient, b.cc, b.body);
  });
  return mails;
}

class ExportTest : public OriginalsTest {
 protected:
  std::string export_mbox(const fs::path& data) {
    std::string out;
    db::Database db = db::Database::open(data, db::OpenOptions{.read_only = true});
    last_ = mail_export::export_Mbox(db, [&](std::string_view bytes) {
      out += bytes;
      return true;
    });
    EXPECT_EQ(last_.status, mail_export::ExportStatus::Ok);
    return out;
  }
  mail_export::ExportResult last_;
};

TEST(MailBuilder, FieldsBecomeHeadersWithEncodedWordsWhereNeeded) {
  mail_export::MailFields f;
  f.sender = "山田 太郎 <taro@example.jp>";
  f.recipient = "hanako@example.jp";
  f.subject = "It''s 日本語の件名";
  f.date = db::DateTime{1999, 3, 5, 9, 5, 7};
  f.body = "一行目\r\n二行目\r\n";
  const std::string mail = mail_export::build_Mail(f);
  EXPECT_NE(mail.find("From: =?UTF-8?B?5bGx55SwIOWkqumDjg==?=\n <taro@example.jp>\n"), std::string::npos) << mail;
  EXPECT_NE(mail.find("To: hanako@example.jp\n"), std::string::npos);
  EXPECT_EQ(mail.find("Cc:"), std::string::npos);  // empty fields are left out
  EXPECT_NE(mail.find("Date: Fri, 05 Mar 1999 09:05:07 +0900\n"), std::string::npos);
  EXPECT_NE(mail.find("Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n\n一行目\n二行目\n"),
            std::string::npos);
  // Every header line stays within the standard's length.
  for (std::size_t begin = 0, end; (end = mail.find('\n', begin)) != std::string::npos; begin = end + 1)
    EXPECT_LE(end - begin, 998u);

  f.body = std::string(2000, 'a');  // a line too long for 8bit
  EXPECT_NE(mail_export::build_Mail(f).find("Content-Transfer-Encoding: base64\n"), std::string::npos);
}

TEST(MboxFormat, FromLinesAreQuotedOnTheWayOut) {
  std::string out;
  mail_export::append_MboxMessage(
      out, mail_export::mbox_Envelope("Taro <taro@example.jp>", db::DateTime{1999, 3, 5, 9, 5, 7}),
      "Subject: x\n\nFrom here\n>From there\nno end");
  EXPECT_EQ(out, "From taro@example.jp Fri Mar  5 09:05:07 1999\nSubject: x\n\n>From here\n>>From there\nno end\n\n");
  EXPECT_EQ(mail_export::mbox_Envelope("nobody", std::nullopt), "From MAILER-DAEMON Thu Jan  1 00:00:00 1970\n");
}

TEST_F(ExportTest, OriginalsGoOutByteForByteAndOthersAreBuilt) {
  const std::string kept =
      "From: a@example.jp\r\nSubject: kept\r\nDate: Fri, 05 Mar 1999 09:05:07 +0900\r\n\r\n"
      "From the start of a line\r\nbody\r\n";
  write_bytes(transfer_ / "1.eml", kept);
  ASSERT_EQ(import_folder().stored, 1);
  // A record typed in by hand: no original.
  testing::run_sql(data_,
                   "INSERT INTO ログ (差出人, 日時, 宛先, ＣＣ, 件名, 内容, Flg) VALUES ('佐藤 <sato@example.jp>', "
                   "'2001-02-03 04:05:06', 'x@example.jp', 'y@example.jp', '手で入力', '本文' || char(13, 10) || "
                   "'From me', 0);");

  testing::TempFolder out;
  db::Database db = db::Database::open(data_, db::OpenOptions{.read_only = true});
  testing::ScriptedUi ui;
  const mail_export::ExportResult result = mail_export::export_Eml(db, out.path(), ui);
  EXPECT_EQ(result.status, mail_export::ExportStatus::Ok);
  EXPECT_EQ(result.originals, 1);
  EXPECT_EQ(result.built, 1);
  EXPECT_EQ(read_bytes(out.path() / "1.eml"), kept);
  EXPECT_NE(read_bytes(out.path() / "2.eml").find("Subject: =?UTF-8?B?"), std::string::npos);

  // An existing file is kept unless the person says so.
  write_bytes(out.path() / "1.eml", "mine");
  testing::ScriptedUi no;
  no.default_answer = Answer::No;
  const mail_export::ExportResult again = mail_export::export_Eml(db, out.path(), no, std::vector<std::int64_t>{1, 2});
  EXPECT_EQ(again.skipped, 2);
  EXPECT_EQ(no.questions.front(), mail_export::eml_Exists_Question(1));
  EXPECT_EQ(read_bytes(out.path() / "1.eml"), "mine");
  db.close();

  // The mbox form of the same records, read back by the import: the same records.
  const std::string mbox = export_mbox(data_);
  EXPECT_NE(mbox.find("\n>From the start of a line\r\n"), std::string::npos);
  write_bytes(folder_.path() / "out.mbox", mbox);
  const fs::path again_data = testing::make_data_file(folder_.path(), "Again.mdb");
  EXPECT_EQ(import_mbox(again_data, folder_.path() / "out.mbox").stored, 2);
  EXPECT_EQ(sorted_mails(again_data), sorted_mails(data_));
  const auto reimported = originals_of(again_data);
  EXPECT_EQ(reimported.at(1), kept);  // the kept original came back whole
}

TEST_F(ExportTest, RecordsBuiltFromFieldsComeBackTheSame) {
  // Values the builder must carry: Japanese, characters outside Shift JIS, doubled quotes of the
  // import, a long subject (within the field's 255 bytes, which the import cuts to), no date, an
  // empty body, a body with a long line.
  testing::run_sql(data_,
                   "INSERT INTO ログ (差出人, 日時, 宛先, ＣＣ, 件名, 内容, Flg) VALUES "
                   "('山田 太郎 <taro@example.jp>', '1999-03-05 09:05:07', 'a@example.jp, b@example.jp', NULL, "
                   "'It''''s 日本語 ☃ 𠮷', 'こんにちは' || char(13, 10) || '二行目', 0),"
                   "('plain@example.jp', NULL, 'c@example.jp', 'd@example.jp', printf('%.250c', 'x'), NULL, 0),"
                   "('x@example.jp', '2020-12-31 23:59:59', NULL, NULL, 'long line', printf('%.3000c', 'y'), 0);");
  const std::string mbox = export_mbox(data_);
  EXPECT_EQ(last_.built, 3);
  write_bytes(folder_.path() / "out.mbox", mbox);
  const fs::path again = testing::make_data_file(folder_.path(), "Again.mdb");
  EXPECT_EQ(import_mbox(again, folder_.path() / "out.mbox").stored, 3);
  EXPECT_EQ(sorted_mails(again), sorted_mails(data_));
}

TEST_F(ExportTest, CorpusRoundTripIsByteEqualAndGivesTheSameRecords) {
  KEL_SKIP_WITHOUT_CORPUS("export of every imported corpus mail byte-equal to its file");
  // Every mail file of the corpus (not the mbox splits' sources, not the legacy archives).
  std::set<std::string> originals_in;
  std::size_t n = 0;
  for (const auto& entry : fs::recursive_directory_iterator(corpus::folder())) {
    if (!entry.is_regular_file()) continue;
    const std::string rel = fs::relative(entry.path(), corpus::folder()).string();
    if (rel.starts_with("jet/") || entry.path().filename() == "INDEX.tsv" || entry.path().extension() == ".txt" ||
        entry.path().extension() == ".md" || entry.path().filename().string().starts_with("LICENSE") ||
        entry.path().filename() == "COPYING")
      continue;
    const std::string bytes = read_bytes(entry.path());
    originals_in.insert(bytes);
    write_bytes(transfer_ / (std::to_string(n++) + ".eml"), bytes);
  }
  ASSERT_GT(n, 100u);
  import_folder();
  // A mail whose reading reported a failure may be stored all the same: count the records.
  const std::int64_t records = count_sql(data_, "SELECT count(*) FROM ログ");
  ASSERT_GT(records, 100);

  testing::TempFolder out;
  {
    db::Database db = db::Database::open(data_, db::OpenOptions{.read_only = true});
    testing::ScriptedUi ui;
    const mail_export::ExportResult result = mail_export::export_Eml(db, out.path(), ui);
    EXPECT_EQ(result.records, records);
    EXPECT_EQ(result.originals, records);
  }
  std::size_t equal = 0;
  for (const auto& entry : fs::directory_iterator(out.path())) {
    EXPECT_TRUE(originals_in.count(read_bytes(entry.path()))) << entry.path();
    ++equal;
  }
  EXPECT_EQ(equal, static_cast<std::size_t>(records));

  // The exported files imported into a new data file give the same records.
  fs::remove_all(transfer_);
  fs::rename(out.path(), transfer_);
  fs::create_directory(out.path());
  const fs::path again = testing::make_data_file(folder_.path(), "Again.mdb");
  import_folder(again);
  EXPECT_EQ(count_sql(again, "SELECT count(*) FROM ログ"), records);
  const std::vector<StoredMail> first = sorted_mails(data_), second = sorted_mails(again);
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i], second[i]);
    if (!(first[i] == second[i])) break;
  }
}

}  // namespace
}  // namespace kel
