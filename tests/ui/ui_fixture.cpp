/*
 * Gives the UI tests one Qt application, a throwaway program home and helpers that write and read
 * data files. The application is made before the first test and lives until the last one has
 * ended. For each test, SetUp creates a fresh folder, points the environment at it and installs
 * the dialog script; start() then builds the frame, and TearDown closes it before script and
 * folder go. Mails are written through the program's own database layer, while the reading helpers
 * open the file with plain SQLite, read-only.
 */
#include "ui_fixture.h"

#include <sqlite3.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <cstdlib>

#include "app/program_home.h"
#include "db/database.h"
#include "db/record_set.h"
#include "jcode/utf8.h"
#include "ui/app_font.h"
#include "ui/qt_translations.h"

namespace kel::ui::test {

namespace {

// One application object for the whole test program, on the offscreen platform.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A platform chosen from outside wins, so the same setup can run on a real X server. It has to
    // be set before the application object is built, which reads it.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they are static and outlive this method.
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kelkel"));
    set_ApplicationFont();
    load_QtTranslations();  // as the program does
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

// The variable exists only so that the registration runs during static initialization, before main
// starts the tests. GoogleTest owns and deletes the environment.
[[maybe_unused]] const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

// The texts differ on purpose-relevant points: a date without a time, empty copies, trailing
// spaces, a missing last line break, lone LF and CR, full-width letters and a private-use
// character. The last mail has the oldest date, so insertion order and date order differ.
std::vector<Mail> japanese_mails() {
  return {
      {u"山田 太郎 <yamada@example.jp>", u"1999/05/10 9:15:00", u"佐藤 花子 <sato@example.jp>", u"",
       u"会議の日程について",
       u"佐藤様\r\n\r\nお世話になっております。山田です。\r\n来週の会議は金曜日の十時からです。\r\n"
       u"よろしくお願いいたします。\r\n"},
      {u"鈴木 一郎 <suzuki@example.co.jp>", u"1999/05/11 13:02:45", u"山田 太郎 <yamada@example.jp>",
       u"高橋 <takahashi@example.jp>", u"見積書送付のお願い",
       u"山田様\r\n\r\n見積書を本日中にお送りください。  \r\n納期は来週です。\r\n\r\n鈴木"},
      {u"高橋 次郎 <takahashi@example.jp>", u"2000/01/01", u"all@example.jp", u"", u"新年のご挨拶",
       u"あけましておめでとうございます。\r\n本年もよろしくお願いいたします。"},
      {u"KelKel サポート <support@example.org>", u"2001/02/03 4:05:06", u"users@example.org", u"",
       u"ＫｅｌＫｅｌ　バージョン情報",
       u"新しい版を公開しました。\nLF だけの行と\r CR だけの行、\uE000私用領域の文字。"},
      {u"伊藤 美咲 <ito@example.jp>", u"1998/12/24 18:30:00", u"鈴木 一郎 <suzuki@example.co.jp>", u"",
       u"Re: 見積書送付のお願い", u"鈴木様\r\n\r\n見積書を添付いたします。\r\nご確認ください。\r\n\r\n伊藤\r\n"},
  };
}

// The folder of `file` must exist, as copy_file does not create it. An empty list still creates
// the data file.
void add_mails(const fs::path& file, const std::vector<Mail>& mails) {
  if (!fs::exists(file)) fs::copy_file(KEL_TEMPLATE_FILE, file);
  db::Database database = db::Database::open(file);
  db::Transaction transaction(database);
  db::RecordSet set = database.open_record_set(u"ログ", db::RecordSetType::Table);
  for (const Mail& mail : mails) {
    set.add_new();
    auto put = [&](std::u16string_view field, const std::u16string& value) {
      // An empty text is not set at all, so the field keeps what add_new() gave it.
      if (!value.empty()) set.set_value(field, db::Value(value));
    };
    put(u"差出人", mail.sender);
    put(u"日時", mail.date);
    put(u"宛先", mail.to);
    put(u"ＣＣ", mail.cc);
    put(u"件名", mail.subject);
    put(u"内容", mail.body);
    set.set_value(u"formatno", db::Value(1));
    set.update();
  }
  transaction.commit();
  database.close();
}

void add_generated_mails(const fs::path& file, int count) {
  if (!fs::exists(file)) fs::copy_file(KEL_TEMPLATE_FILE, file);
  db::Database database = db::Database::open(file);
  // The recursive query counts from 1 up to `count`: 3 gives the rows 1, 2 and 3. `count` must be
  // at least 1, because the first row is produced before the limit is tested.
  database.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
                   ") INSERT INTO \"kel_mail\" (\"差出人\", \"日時\", \"件名\", \"内容\", \"formatno\") "
                   "SELECT 'user ' || i, '2001-01-01 00:00:00', '件名 ' || i, '本文 ' || i, 1 FROM n");
  database.close();
}

std::vector<std::string> dump_rows(const fs::path& file) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite can hand out a handle even when opening fails, so it is closed here too.
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* statement = nullptr;
  // quote() turns Null into the word NULL and an empty text into '', so the two stay distinct. It
  // also keeps a Null column from making the whole joined row Null.
  const char* sql =
      "SELECT quote(\"ID\") || '|' || quote(\"差出人\") || '|' || quote(\"日時\") || '|' || quote(\"宛先\") || '|' || "
      "quote(\"ＣＣ\") || '|' || quote(\"件名\") || '|' || quote(\"内容\") || '|' || quote(\"Flg\") || '|' || "
      "quote(\"formatno\") FROM \"ログ\" ORDER BY \"ID\"";
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
  }
  // Finalizing comes before closing, since sqlite3_close refuses while a statement is open; after
  // a failed prepare the pointer is null and this does nothing.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

std::u16string stored_text(const fs::path& file, std::int64_t id, const std::string& column) {
  sqlite3* db = nullptr;
  std::u16string result;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    // A column name cannot be bound as a parameter, so it is pasted into the quoted identifier;
    // the ID is bound.
    const std::string sql = "SELECT \"" + column + "\" FROM \"ログ\" WHERE \"ID\" = ?";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      sqlite3_bind_int64(statement, 1, id);
      // For Null, sqlite3_column_text returns a null pointer, so the type is tested first. A
      // missing row also leaves the result empty.
      if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL) {
        result = utf8::to_utf16(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
      }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return result;
}

void type_text(QWidget* widget, const QString& text) {
  // Goes by UTF-16 units, so a character outside the basic plane arrives as two key presses. The
  // events are sent straight to the widget, whether or not it has the focus.
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

void press_key(QWidget* widget, int key) { QTest::keyClick(widget, static_cast<Qt::Key>(key)); }

void UiTest::SetUp() {
  // mkdtemp writes the generated name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/kelkel_ui_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root_ = pattern;
  fs::create_directories(home_dir());
  fs::create_directories(config_dir());
  copy_template();
  qputenv("KELKEL_HOME", QByteArray::fromStdString(home_dir().string()));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_dir().string()));
  Dialogs::set_script(&script_);
}

void UiTest::copy_template() {
  fs::copy_file(KEL_TEMPLATE_FILE, home_dir() / "Kel.org", fs::copy_options::overwrite_existing);
}

void UiTest::TearDown() {
  // The frame closes while the script is still installed, so a dialog raised on shut-down is
  // answered by it.
  if (frame_) stop();
  Dialogs::set_script(nullptr);
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

bool UiTest::start() {
  frame_ = std::make_unique<frame::MDIForm1>(program_home_at(utf8::to_utf16(home_dir().string())));
  // After a failed load the frame stays in place unshown, and stop() or TearDown() drops it.
  if (!frame_->load()) return false;
  frame_->show();
  frame_->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
  QApplication::processEvents();
  return true;
}

void UiTest::stop() {
  if (!frame_) return;
  frame_->close();
  // Lets events posted during closing run while the frame still exists.
  QApplication::processEvents();
  frame_.reset();
}

QString UiTest::caption() const { return frame_->windowTitle(); }

}  // namespace kel::ui::test
