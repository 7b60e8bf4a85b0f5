// A data file of the earlier layout opened by the browser: for writing it is brought over once,
// under the progress panel with its label; STOP leaves the earlier layout and says so, and the file
// still opens and works; opened read-only, it is read as it is.

#include <sqlite3.h>

#include "data_files_fixture.h"
#include "datafiles/layout_conversion.h"
#include "db/connection.h"
#include "db/mail_layout.h"
#include "earlier_layout.h"

namespace kel::datafiles::test {
namespace {

class LayoutOpenTest : public DataFilesTest {
 protected:
  void SetUp() override {
    DataFilesTest::SetUp();
    kel::test::make_earlier_layout_file(data_fs("Old.mdb"));
    kel::test::earlier_run_sql(
        data_fs("Old.mdb"),
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO \"ログ\" (\"差出人\", \"日時\", \"件名\", \"内容\", \"Flg\", \"formatno\") "
        "SELECT 'u' || i, '2001-01-01 00:00:00', '件名 ' || i, printf('%.1000c', '本'), i % 4 = 0, "
        "1 FROM n");
    files_->conversion_hooks.progress = [this](std::int32_t sw, std::int32_t) { calls_.push_back(sw); };
    files_->conversion_hooks.label = [this](const std::u16string& text) { labels_.push_back(text); };
  }

  db::MailLayout layout_of(const fs::path& file) {
    Database db = Database::open(file, OpenOptions{.read_only = true});
    return db::mail_Layout(*db.connection());
  }

  // The marked records as the browser's hits view shows them.
  std::int64_t hits() {
    RecordSet& base = files_->baseSet();
    base.set_filter(u"[Flg] = true");
    const std::int64_t n = base.open_record_set().record_count();
    base.set_filter(u"");
    return n;
  }

  std::vector<std::int32_t> calls_;
  std::vector<std::u16string> labels_;
};

TEST_F(LayoutOpenTest, OpeningForWritingBringsTheFileOverOnce) {
  ASSERT_TRUE(files_->dbopen(data_path("Old.mdb")));
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(files_->baseSet().record_count(), 2000);
  EXPECT_EQ(hits(), 500);
  EXPECT_EQ(db::mail_Layout(*files_->dataDb().connection()), db::MailLayout::Split);
  ASSERT_GE(calls_.size(), 4u);  // the progress protocol: -3 start, the percentages, -4 full, -2 end
  EXPECT_EQ(calls_.front(), -3);
  EXPECT_EQ(calls_[calls_.size() - 2], -4);
  EXPECT_EQ(calls_.back(), -2);
  EXPECT_EQ(labels_, (std::vector<std::u16string>{std::u16string(kLayoutConversionLabel)}));
  files_->close_DataFile();
  calls_.clear();
  ASSERT_TRUE(files_->dbopen(data_path("Old.mdb")));
  EXPECT_TRUE(calls_.empty());  // once
}

TEST_F(LayoutOpenTest, StopLeavesTheEarlierLayoutAndSaysSo) {
  files_->conversion_hooks.stop_requested = [this] { return calls_.size() > 2; };
  ASSERT_TRUE(files_->dbopen(data_path("Old.mdb")));
  EXPECT_EQ(ui_.messages, (std::vector<std::u16string>{std::u16string(kLayoutStoppedMessage)}));
  EXPECT_EQ(calls_.back(), -2);
  EXPECT_EQ(db::mail_Layout(*files_->dataDb().connection()), db::MailLayout::Earlier);
  // The file works in the layout it kept: a mark written goes into its column "Flg".
  EXPECT_EQ(hits(), 500);
  RecordSet& base = files_->baseSet();
  base.move_first();
  base.edit();
  base.set_value(u"Flg", Value(true));
  base.update();
  EXPECT_EQ(hits(), 501);
  files_->close_DataFile();
  EXPECT_EQ(layout_of(data_fs("Old.mdb")), db::MailLayout::Earlier);
}

TEST_F(LayoutOpenTest, ReadOnlyTheFileIsReadAsItIs) {
  files_->set_ReadOnly(true);
  ASSERT_TRUE(files_->dbopen(data_path("Old.mdb")));
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(files_->baseSet().record_count(), 2000);
  EXPECT_EQ(hits(), 500);
  files_->close_DataFile();
  EXPECT_EQ(layout_of(data_fs("Old.mdb")), db::MailLayout::Earlier);
}

// A file that fails the data file test (here: no table "名称") is refused as before and keeps its
// layout.
TEST_F(LayoutOpenTest, AFileThatIsNoDataFileIsNotBroughtOver) {
  kel::test::earlier_run_sql(data_fs("Old.mdb"), "DROP TABLE \"名称\"");
  EXPECT_FALSE(files_->dbopen(data_path("Old.mdb")));
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(layout_of(data_fs("Old.mdb")), db::MailLayout::Earlier);
}

// Compaction and repair keep a file of either layout in the one it has (a damaged one is rebuilt
// in the template's), with every mail and mark.
TEST_F(LayoutOpenTest, CompactionKeepsTheMailsAndMarks) {
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    files_->set_ReadOnly(true);
    ASSERT_TRUE(files_->dbopen(data_path("Old.mdb")));
    const CompactionResult result = files_->compact_DataFile(mode);
    EXPECT_TRUE(result.succeeded) << utf8::from_utf16(result.error);
    EXPECT_EQ(files_->baseSet().record_count(), 2000);
    EXPECT_EQ(hits(), 500);
    files_->close_DataFile();
  }
}

}  // namespace
}  // namespace kel::datafiles::test
