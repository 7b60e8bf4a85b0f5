// The kept original through the main window: the attachment panel of the record view (list, save
// one, save all with a name that exists, open with a stand-in for the desktop's opener), the
// original in the editor window, and the export of the view's mails to mbox and eml.

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>
#include <sstream>

#include "db/database.h"
#include "db/record_set.h"
#include "export/mail_export.h"
#include "import/mail_source.h"
#include "import/source_import.h"
#include "jcode/utf8.h"
#include "originals/attachment_save.h"
#include "originals/kept_original.h"
#include "ui/browser/attachment_panel.h"
#include "ui/browser/long_run_guard.h"
#include "ui/browser/navigation_bar.h"
#include "ui/browser/progress_panel.h"
#include "ui/editor/editor_window.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A mail with three attachments: a PDF named in an encoded word, a quoted-printable text named
// the RFC 2231 way, and an inline image of a multipart/related.
const std::string kMailWithAttachments =
    "From: =?UTF-8?B?5bGx55SwIOWkqumDjg==?= <yamada@example.jp>\r\n"
    "To: sato@example.jp\r\n"
    "Subject: =?ISO-2022-JP?B?GyRCRTpJVSVVJSElJCVrGyhC?=\r\n"
    "Date: Mon, 10 May 1999 09:15:00 +0900\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"B\"\r\n"
    "\r\n"
    "--B\r\n"
    "Content-Type: multipart/related; boundary=\"R\"\r\n"
    "\r\n"
    "--R\r\n"
    "Content-Type: text/plain; charset=UTF-8\r\n"
    "Content-Transfer-Encoding: 8bit\r\n"
    "\r\n"
    "\xe6\x9c\xac\xe6\x96\x87\xe3\x81\xa7\xe3\x81\x99\xe3\x80\x82\r\n"  // 本文です。
    "--R\r\n"
    "Content-Type: image/png\r\n"
    "Content-ID: <logo>\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "iVBORw0KGgo=\r\n"
    "--R--\r\n"
    "--B\r\n"
    "Content-Type: application/pdf; name=\"=?UTF-8?B?6KaL56mN5pu4LnBkZg==?=\"\r\n"  // 見積書.pdf
    "Content-Disposition: attachment\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "JVBERi0xLjQKJeLjz9M=\r\n"
    "--B\r\n"
    "Content-Type: text/plain; charset=ISO-8859-1\r\n"
    "Content-Disposition: attachment; filename*=UTF-8''%E3%83%A1%E3%83%A2.txt\r\n"  // メモ.txt
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "caf=E9 =3D ok\r\n"
    "--B--\r\n";

const std::string kPlainMail =
    "From: suzuki@example.jp\r\nTo: yamada@example.jp\r\nSubject: plain mail\r\n"
    "Date: Tue, 11 May 1999 13:02:45 +0900\r\n\r\nno attachments here\r\n";

const std::string kPdfBytes = std::string("%PDF-1.4\n%\xe2\xe3\xcf\xd3", 14);

class OriginalsCommandsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    qunsetenv("KELKEL_OPENER");
    ASSERT_TRUE(start());
    ASSERT_TRUE(log()->data_file_open());
  }
  void TearDown() override {
    qunsetenv("KELKEL_OPENER");
    UiTest::TearDown();
  }

  // Imports the mails through "ＬＯＧ作成(&L)" (originals kept, the default) and goes to the first.
  void import_mails(const std::vector<std::string>& mails) {
    for (std::size_t i = 0; i < mails.size(); ++i)
      write_file(transfer_dir() / ("mail" + std::to_string(i) + ".eml"), mails[i]);
    log()->action("menu_log")->trigger();
    log()->navigate(NavigationBar::First);
    script_.shown.clear();
  }
  void go_to(int position) {
    log()->count_text()->setText(QString::number(position));
    log()->jump_ToPosition();
  }
  AttachmentPanel* panel() const { return log()->attachment_panel(); }
  fs::path folder(const std::string& name) const {
    const fs::path path = root_ / name;
    fs::create_directories(path);
    return path;
  }
  std::vector<std::u16string> questions() const {
    std::vector<std::u16string> out;
    for (const ShownDialog& d : script_.shown)
      if (d.kind == DialogKind::Question) out.push_back(d.text);
    return out;
  }
};

TEST_F(OriginalsCommandsTest, PanelListsTheAttachmentsOfTheCurrentRecordOnly) {
  import_mails({kMailWithAttachments, kPlainMail});
  go_to(1);
  ASSERT_TRUE(panel()->isVisible());
  QTreeWidget* list = panel()->list();
  ASSERT_EQ(list->topLevelItemCount(), 3);
  struct Row {
    const char* name;
    const char* size;
    const char* type;
  } const rows[] = {{"（名前なし）", "8 B", "image/png"},
                    {"見積書.pdf", "14 B", "application/pdf"},
                    {"メモ.txt", "9 B", "text/plain"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list->topLevelItem(i)->text(0), QString::fromUtf8(rows[i].name));
    EXPECT_EQ(list->topLevelItem(i)->text(1), QString::fromUtf8(rows[i].size));
    EXPECT_EQ(list->topLevelItem(i)->text(2), QString::fromUtf8(rows[i].type));
  }
  // The panel takes the lower part of the body view's place; the body view keeps the rest.
  EXPECT_EQ(panel()->geometry().top(), log()->body_view()->geometry().bottom() + 1);
  EXPECT_EQ(panel()->geometry().left(), log()->body_view()->geometry().left());
  EXPECT_EQ(panel()->width(), log()->body_view()->width());
  const int with_panel = log()->body_view()->height();
  QApplication::processEvents();
  EXPECT_TRUE(frame()->grab().save(QStringLiteral(KEL_SCREENSHOT_DIR "/kelkel_attachment_panel.png"), "PNG"));

  go_to(2);  // no attachments: no panel, the body view at its full height
  EXPECT_FALSE(panel()->isVisible());
  EXPECT_EQ(log()->body_view()->height(), with_panel + panel()->height());
  go_to(1);
  EXPECT_TRUE(panel()->isVisible());
  log()->action("menu_list")->trigger();  // the data sheet takes the place: no panel over it
  EXPECT_FALSE(panel()->isVisible());
  log()->action("menu_list")->trigger();
  EXPECT_TRUE(panel()->isVisible());

  // A long run keeps hands off: the panel and the commands over the original are disabled.
  {
    LongRunGuard run(*log());
    EXPECT_FALSE(panel()->isEnabled());
    for (const char* item : {"menu_original", "menu_att_save", "menu_export_mbox", "menu_export_eml"})
      EXPECT_FALSE(log()->action(item)->isEnabled()) << item;
  }
  EXPECT_TRUE(panel()->isEnabled());
  EXPECT_TRUE(log()->action("menu_original")->isEnabled());
}

TEST_F(OriginalsCommandsTest, SaveOneAndSaveAllIntoTheChosenFolderAskingBeforeReplacing) {
  import_mails({kMailWithAttachments});
  const fs::path one = folder("one");
  panel()->list()->setCurrentItem(panel()->list()->topLevelItem(1));
  script_.answer_folder(QString::fromStdString(one.string()));
  panel()->save_button()->click();
  ASSERT_EQ(script_.shown.size(), 2u);
  EXPECT_EQ(script_.shown[0].kind, DialogKind::Folder);
  EXPECT_EQ(script_.messages(),
            std::vector<std::u16string>{u"添付ファイルを 1 個保存しました。\r" + utf8::to_utf16(one.string())});
  EXPECT_EQ(read_file(one / "見積書.pdf"), kPdfBytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(one), fs::directory_iterator()), 1);

  // Save all into a folder where one name is taken: the question, No, and the next free name.
  const fs::path all = folder("all");
  write_file(all / "メモ.txt", "mine");
  script_.shown.clear();
  script_.answer_folder(QString::fromStdString(all.string()));
  script_.answer_question(Answer::No);
  panel()->save_all_button()->click();
  EXPECT_EQ(questions(), std::vector<std::u16string>{originals::overwrite_Question(u"メモ.txt")});
  EXPECT_EQ(read_file(all / "メモ.txt"), "mine");
  EXPECT_EQ(read_file(all / "メモ (2).txt"), "caf\xe9 = ok");
  EXPECT_EQ(read_file(all / "見積書.pdf"), kPdfBytes);
  EXPECT_EQ(read_file(all / "attachment1.png"), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(script_.messages().back(), u"添付ファイルを 3 個保存しました。\r" + utf8::to_utf16(all.string()));

  // The menu command does the same; Yes replaces the file.
  script_.shown.clear();
  script_.answer_folder(QString::fromStdString(all.string()));
  for (int i = 0; i < 4; ++i) script_.answer_question(Answer::Yes);
  log()->action("menu_att_save")->trigger();
  EXPECT_EQ(questions().size(), 3u);
  EXPECT_EQ(read_file(all / "メモ.txt"), "caf\xe9 = ok");
  EXPECT_EQ(std::distance(fs::directory_iterator(all), fs::directory_iterator()), 4);

  // A cancelled folder dialog saves nothing.
  script_.shown.clear();
  script_.answer_folder(std::nullopt);
  panel()->save_all_button()->click();
  EXPECT_TRUE(script_.messages().empty());
}

TEST_F(OriginalsCommandsTest, OpenHandsAPrivateCopyToTheDesktopsOpener) {
  import_mails({kMailWithAttachments});
  // The stand-in opener copies the file it was given and notes its path.
  const fs::path seen_path = root_ / "opened-path.txt";
  const fs::path seen_bytes = root_ / "opened-bytes";
  const fs::path opener = root_ / "fake-opener.sh";
  write_file(opener,
             "#!/bin/sh\nprintf '%s' \"$1\" > '" + seen_path.string() + "'\ncp \"$1\" '" + seen_bytes.string() + "'\n");
  fs::permissions(opener, fs::perms::owner_all);
  qputenv("KELKEL_OPENER", QByteArray::fromStdString(opener.string()));

  panel()->list()->setCurrentItem(panel()->list()->topLevelItem(1));
  panel()->open_button()->click();
  EXPECT_TRUE(script_.messages().empty());
  const fs::path opened = read_file(seen_path);
  const fs::path private_folder = log()->private_CopyFolder();
  ASSERT_FALSE(private_folder.empty());
  EXPECT_EQ(opened.filename(), "見積書.pdf");
  EXPECT_EQ(opened.parent_path().parent_path(), private_folder);
  EXPECT_EQ(read_file(seen_bytes), kPdfBytes);
  struct stat info {};
  ASSERT_EQ(::stat(private_folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(opened.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Opening the same attachment again gives a second copy beside the first, not a question.
  panel()->open_button()->click();
  EXPECT_TRUE(script_.shown.empty());
  EXPECT_NE(fs::path(read_file(seen_path)), opened);
  EXPECT_TRUE(fs::exists(opened));

  // The copies go with the program.
  stop();
  EXPECT_FALSE(fs::exists(private_folder));
}

TEST_F(OriginalsCommandsTest, TheOriginalIsShownInTheEditorWithItsHeadersDecoded) {
  import_mails({kMailWithAttachments});
  add_mails(data_file("Kel.mdb"), {japanese_mails()[0]});  // typed in: no original
  log()->action("menu_original")->trigger();
  EXPECT_TRUE(script_.messages().empty());
  Editor* editor = existing_Editor();
  ASSERT_NE(editor, nullptr);
  QApplication::processEvents();
  const QString text = QString::fromStdU16String(editor->text());
  EXPECT_TRUE(text.startsWith(QStringLiteral("From: 山田 太郎 <yamada@example.jp>\r\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\r\nSubject: 添付ファイル\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("Content-Type: multipart/mixed; boundary=\"B\"\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("本文です。")));
  EXPECT_TRUE(text.contains(QStringLiteral("JVBERi0xLjQKJeLjz9M=")));  // the raw text of the parts
  EXPECT_TRUE(text.contains(QStringLiteral("caf=E9 =3D ok")));
  EXPECT_TRUE(editor->grab().save(QStringLiteral(KEL_SCREENSHOT_DIR "/kelkel_original_in_editor.png"), "PNG"));

  // A record without a kept original: a message, and the editor keeps its text.
  log()->choose_SortKey(0);  // the view read again: the typed record is in it
  log()->navigate(NavigationBar::Last);
  script_.shown.clear();
  log()->action("menu_original")->trigger();
  ASSERT_EQ(script_.messages().size(), 1u);
  EXPECT_TRUE(
      script_.messages()[0].starts_with(originals::original_Status_Message(originals::OriginalStatus::NotKept)));
  EXPECT_EQ(QString::fromStdU16String(editor->text()), text);
}

// Every record of a data file as its fields, ID aside, in ID order.
std::vector<std::string> fields_of(const fs::path& file) {
  std::vector<std::string> out;
  for (std::string row : dump_rows(file)) out.push_back(row.substr(row.find('|')));
  return out;
}

TEST_F(OriginalsCommandsTest, ExportOfTheViewToMboxImportsBackToTheSameRecords) {
  std::vector<std::string> mails{kMailWithAttachments, kPlainMail};
  for (int i = 0; i < 5; ++i) {
    std::string m = kPlainMail;
    m.replace(m.find("plain mail"), 10, "mail " + std::to_string(i));
    m.replace(m.find("13:02:45"), 8, "14:0" + std::to_string(i) + ":00");
    mails.push_back(m);
  }
  import_mails(mails);
  add_mails(data_file("Kel.mdb"), {japanese_mails()[2]});  // no original: built from its fields
  log()->choose_SortKey(0);
  const fs::path mbox = root_ / "out.mbox";
  script_.answer_save(SaveChoice{QString::fromStdString(mbox.string()), 0});
  bool panel_seen = false;
  script_.on_shown = [&](const ShownDialog&) { panel_seen = panel_seen || log()->progress_panel()->isVisible(); };
  log()->action("menu_export_mbox")->trigger();
  EXPECT_EQ(script_.messages(),
            std::vector<std::u16string>{u"メールを書き出しました。\r" + utf8::to_utf16(mbox.string()) +
                                        u"\r\r書き出し : 8　元のメール : 7　項目から作成 : 1"});
  EXPECT_FALSE(log()->progress_panel()->isVisible());
  for (const auto& entry : fs::directory_iterator(root_))  // no scratch file left beside it
    EXPECT_EQ(entry.path().filename().string().find(".kelkel-"), std::string::npos) << entry.path();

  // Imported into a new data file, the mbox gives the same records.
  const fs::path copy = root_ / "copy.mdb";
  fs::copy_file(home_dir() / "Kel.org", copy);
  {
    db::Database db = db::Database::open(copy);
    db::RecordSet formats = db.open_record_set(u"format");
    db::RecordSet names = db.open_record_set(u"名称");
    Dialogs ui;
    NullProgressView view;
    ProgressBar bar(view);
    MboxReader reader(mbox);
    const ImportCounts counts = import_Source(bar, ui, db, formats, names, reader, {});
    EXPECT_EQ(counts.stored, 8);
  }
  EXPECT_EQ(fields_of(copy), fields_of(data_file("Kel.mdb")));
}

TEST_F(OriginalsCommandsTest, ExportOfTheHitsToEmlWritesTheOriginalsByteForByte) {
  import_mails({kMailWithAttachments, kPlainMail});
  log()->base_set()->set_filter(u"[件名] = 'plain mail'");
  log()->choose_SortKey(0);  // the view with the filter in force: one hit
  const fs::path out = folder("eml");
  write_file(out / "1.eml", "not the hit");  // a file of the first record: not touched, never asked
  script_.answer_folder(QString::fromStdString(out.string()));
  log()->action("menu_export_eml")->trigger();
  EXPECT_TRUE(questions().empty());
  ASSERT_EQ(script_.messages().size(), 1u);
  EXPECT_TRUE(script_.messages()[0].ends_with(u"書き出し : 1　元のメール : 1　項目から作成 : 0"));
  EXPECT_EQ(read_file(out / "2.eml"), kPlainMail);
  EXPECT_EQ(read_file(out / "1.eml"), "not the hit");

  // Again into the same folder: the existing file is replaced only after the question.
  script_.shown.clear();
  script_.answer_folder(QString::fromStdString(out.string()));
  script_.answer_question(Answer::No);
  write_file(out / "2.eml", "mine");
  log()->action("menu_export_eml")->trigger();
  EXPECT_EQ(questions(), std::vector<std::u16string>{mail_export::eml_Exists_Question(2)});
  EXPECT_EQ(read_file(out / "2.eml"), "mine");
  EXPECT_TRUE(script_.messages().back().ends_with(u"既にあったため書き出さなかったファイル : 1"));
}

TEST_F(OriginalsCommandsTest, StopEndsTheExportAndKeepsTheMailsWrittenSoFar) {
  add_generated_mails(data_file("Kel.mdb"), 20000);
  log()->choose_SortKey(0);
  const fs::path mbox = root_ / "stopped.mbox";
  script_.answer_save(SaveChoice{QString::fromStdString(mbox.string()), 0});
  QTimer presser;
  int presses = 0;
  QObject::connect(&presser, &QTimer::timeout, [&] {
    if (log()->progress_panel()->isVisible() && log()->progress_panel()->bar()->value() > 0 && presses == 0) {
      ++presses;
      log()->progress_panel()->stop_button()->click();
    }
  });
  presser.start(0);
  log()->action("menu_export_mbox")->trigger();
  presser.stop();
  ASSERT_EQ(presses, 1);
  ASSERT_EQ(script_.messages().size(), 1u);
  EXPECT_TRUE(script_.messages()[0].starts_with(u"書き出しを中止しました。"));
  const std::string written = read_file(mbox);
  std::size_t mails = 0;
  for (std::size_t at = 0; (at = written.find("\nFrom ", at)) != std::string::npos; ++at) ++mails;
  mails += written.starts_with("From ") ? 1 : 0;
  EXPECT_GT(mails, 0u);
  EXPECT_LT(mails, 20000u);
  EXPECT_NE(script_.messages()[0].find(u"書き出し : " + utf8::to_utf16(std::to_string(mails)) + u"　"),
            std::u16string::npos);
}

TEST_F(OriginalsCommandsTest, WithoutAnyRecordTheCommandsSaySo) {
  log()->action("menu_original")->trigger();
  log()->action("menu_export_mbox")->trigger();
  EXPECT_EQ(script_.messages(), (std::vector<std::u16string>{u"表示するデータがありません。"}));
  EXPECT_EQ(script_.shown.size(), 2u);  // the save dialog of the export (no answer: cancelled)
  script_.shown.clear();
  script_.answer_save(SaveChoice{QString::fromStdString((root_ / "x.mbox").string()), 0});
  log()->action("menu_export_mbox")->trigger();
  EXPECT_EQ(script_.messages(), (std::vector<std::u16string>{u"書き出すデータがありません。"}));
  EXPECT_FALSE(fs::exists(root_ / "x.mbox"));
  EXPECT_FALSE(panel()->isVisible());
}

TEST_F(OriginalsCommandsTest, TheOpenDataFileIsNeverTheExportsTarget) {
  import_mails({kPlainMail});
  const std::string before = read_file(data_file("Kel.mdb"));
  script_.answer_save(SaveChoice{QString::fromStdString(data_file("Kel.mdb").string()), 0});
  log()->action("menu_export_mbox")->trigger();
  EXPECT_EQ(script_.messages(), std::vector<std::u16string>{u"このファイルには書き出せません。\r" +
                                                            utf8::to_utf16(data_file("Kel.mdb").string())});
  EXPECT_EQ(read_file(data_file("Kel.mdb")), before);
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("1/1"));
}

}  // namespace
}  // namespace kel::ui::test
