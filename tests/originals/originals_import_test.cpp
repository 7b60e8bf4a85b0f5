// The original of every imported mail kept beside its record: from the transfer folder (MIME and
// the JIS reading), from an mbox, with the keeping off, and in a file made before the table existed.

#include <gtest/gtest.h>

#include "db/data_file.h"
#include "originals_fixture.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

using testing::mime_mail;
using testing::OriginalsTest;
using testing::write_bytes;

TEST_F(OriginalsTest, EveryStoredMailKeepsItsFileBytes) {
  // A MIME mail with CR LF lines, one with LF and an attachment, a raw JIS one, and a duplicate.
  const std::string crlf =
      "From: a@example.jp\r\nSubject: one\r\nDate: Fri, 05 Mar 1999 09:05:07 +0900\r\n\r\nbody\r\n";
  const std::string with_part = mime_mail("two", "x\n");
  const std::string jis =
      "From: b@example.jp\nSubject: \x1b$B$3$s$K$A$O\x1b(B\nDate: Sat, 06 Mar 1999 10:00:00 +0900\n\n"
      "\x1b$B$\"$$$&\x1b(B\n";
  write_bytes(transfer_ / "1.eml", crlf);
  write_bytes(transfer_ / "2.eml", with_part);
  write_bytes(transfer_ / "3.txt", jis);
  write_bytes(transfer_ / "4.eml", crlf);  // the same mail again
  // The JIS reading of the older formats too.
  testing::run_sql(data_, "UPDATE \"format\" SET \"コード変換\" = 'ＪＩＳ->Ｓｊｉｓ' WHERE \"file\" = 'txt';");

  const ImportCounts counts = import_folder();
  EXPECT_EQ(counts.stored, 3);
  EXPECT_EQ(counts.duplicates, 1);

  const auto kept = originals_of(data_);
  ASSERT_EQ(kept.size(), 3u);
  std::multiset<std::string> expected{crlf, with_part, jis};
  std::multiset<std::string> got;
  for (const auto& [id, bytes] : kept) got.insert(bytes);
  EXPECT_EQ(got, expected);
  // Each original belongs to the record read from it.
  db::Database db = db::Database::open(data_);
  for (const auto& [id, subject] : subjects(db)) {
    ASSERT_TRUE(kept.count(id)) << id;
    if (subject == u"one") {
      EXPECT_EQ(kept.at(id), crlf);
    }
    if (subject == u"two") {
      EXPECT_EQ(kept.at(id), with_part);
    }
  }
  db.close();
  // The sqlite3 tool reads the table: the packing is named and the sizes are the raw ones.
  EXPECT_EQ(count_sql(data_, "SELECT count(*) FROM kel_original WHERE compression IN ('zstd', 'none')"), 3);
  EXPECT_EQ(count_sql(data_, "SELECT sum(size) FROM kel_original"),
            static_cast<std::int64_t>(crlf.size() + with_part.size() + jis.size()));
}

TEST_F(OriginalsTest, LargeMailIsPackedWithZstd) {
  std::string body;
  for (int i = 0; i < 400; ++i) body += "The same line of text, again and again.\n";
  write_bytes(transfer_ / "big.eml", mime_mail("big", body));
  ASSERT_EQ(import_folder().stored, 1);
  EXPECT_EQ(
      count_sql(data_, "SELECT count(*) FROM kel_original WHERE compression = 'zstd' AND length(data) < size / 4"), 1);
  EXPECT_EQ(originals_of(data_).begin()->second, mime_mail("big", body));
}

TEST_F(OriginalsTest, KeepingOffStoresNoOriginal) {
  write_bytes(transfer_ / "1.eml", mime_mail("one"));
  ImportOptions options;
  options.keep_originals = false;
  EXPECT_EQ(import_folder(data_, options).stored, 1);
  EXPECT_TRUE(originals_of(data_).empty());
  EXPECT_EQ(count_sql(data_, "SELECT count(*) FROM \"ログ\""), 1);
}

TEST_F(OriginalsTest, OlderFileWithoutTheTableGetsItOnImport) {
  testing::run_sql(data_, "DROP TABLE kel_original;");
  EXPECT_EQ(db::test_data_file(data_, u"Kel").verdict, db::DataFileVerdict::Accepted);
  {
    db::Database db = db::Database::open(data_);
    EXPECT_FALSE(db::has_OriginalTable(*db.connection()));
    // Reading an original from such a file is "none kept", not an error.
    EXPECT_EQ(originals::load_Original(db, 1).status, originals::OriginalStatus::NotKept);
  }
  write_bytes(transfer_ / "1.eml", mime_mail("one"));
  EXPECT_EQ(import_folder().stored, 1);
  const auto kept = originals_of(data_);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.begin()->second, mime_mail("one"));
}

TEST_F(OriginalsTest, OrphanOfAnOlderCrashIsReplacedNotRefused) {
  // An original under the id the next record will get (left by a crash of an older version).
  testing::run_sql(data_, "INSERT INTO kel_original VALUES (1, 'none', 3, 'old');");
  write_bytes(transfer_ / "1.eml", mime_mail("one"));
  EXPECT_EQ(import_folder().stored, 1);
  const auto kept = originals_of(data_);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.begin()->second, mime_mail("one"));
}

TEST_F(OriginalsTest, MboxMessagesKeepTheirBytes) {
  const std::string first = mime_mail("first", "text\n>From the quoted line\n");
  const std::string second = mime_mail("second", "more\n", "Sat, 06 Mar 1999 09:05:07 +0900");
  testing::write_settled(folder_.path() / "box.mbox", "From taro@example.jp Fri Mar  5 09:05:07 1999\n" +
                                                          mime_mail("first", "text\n>>From the quoted line\n") +
                                                          "\nFrom taro@example.jp Sat Mar  6 09:05:07 1999\n" + second);
  EXPECT_EQ(import_mbox(data_, folder_.path() / "box.mbox").stored, 2);
  const auto kept = originals_of(data_);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept.begin()->second, first);
  EXPECT_EQ(std::next(kept.begin())->second, second);
}

TEST_F(OriginalsTest, DamagedOrUnknownRowsAreReportedNotReturned) {
  testing::run_sql(data_,
                   "INSERT INTO kel_original VALUES (7, 'zstd', 100, x'00112233'), (8, 'brotli', 3, 'abc'),"
                   " (9, 'none', 5, 'abc');");
  db::Database db = db::Database::open(data_);
  EXPECT_EQ(originals::load_Original(db, 7).status, originals::OriginalStatus::Damaged);
  EXPECT_EQ(originals::load_Original(db, 8).status, originals::OriginalStatus::UnknownCompression);
  EXPECT_EQ(originals::load_Original(db, 9).status, originals::OriginalStatus::Damaged);
  EXPECT_EQ(originals::load_Original(db, 10).status, originals::OriginalStatus::NotKept);
  EXPECT_FALSE(originals::original_Status_Message(originals::OriginalStatus::Damaged).empty());
}

}  // namespace
}  // namespace kel
