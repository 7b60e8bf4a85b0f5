// Keys and captions of the desktop program: Alt and Ctrl keys never type into a field, Alt+E opens
// "編集(&Ｅ)", toggling the data sheet keeps the current record, the frame caption without a data
// file, and Qt's own dialogs in Japanese.

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <functional>

#include "jcode/utf8.h"
#include "ui/browser/data_sheet.h"
#include "ui/browser/navigation_bar.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

// A key as X11 delivers it: with Alt or Ctrl held, the key still carries its letter.
void press_with_text(QWidget* widget, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers) {
  QTest::sendKeyEvent(QTest::Press, widget, key, text, modifiers);
  QTest::sendKeyEvent(QTest::Release, widget, key, text, modifiers);
}

class DesktopKeysTest : public UiTest {
 protected:
  void open_mails(int count) {
    fs::create_directories(data_dir());
    add_generated_mails(data_file("Kel.mdb"), count);
    ASSERT_TRUE(start());
    ASSERT_TRUE(log()->data_file_open());
  }
  QMenu* edit_menu() const { return log()->menus().at(1); }
};

TEST_F(DesktopKeysTest, AltAndCtrlKeysNeverTypeIntoAField) {
  open_mails(3);
  struct Field {
    const char* name;
    QWidget* widget;
    std::function<QString()> text;
  };
  const Field fields[] = {
      {"body view", log()->body_view(), [&] { return log()->body_view()->toPlainText(); }},
      {"件名 box", log()->field_box(3), [&] { return log()->field_box(3)->text(); }},
      {"差出人 box", log()->field_box(1), [&] { return log()->field_box(1)->text(); }},
      {"position box", log()->count_text(), [&] { return log()->count_text()->text(); }},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    f.widget->setFocus();
    QApplication::processEvents();
    const QString before = f.text();
    press_with_text(f.widget, Qt::Key_Z, QStringLiteral("z"), Qt::AltModifier);
    press_with_text(f.widget, Qt::Key_Q, QStringLiteral("Q"), Qt::AltModifier | Qt::ShiftModifier);
    press_with_text(f.widget, Qt::Key_W, QStringLiteral("w"), Qt::ControlModifier | Qt::AltModifier);
    press_with_text(f.widget, Qt::Key_J, QStringLiteral("j"), Qt::MetaModifier);
    EXPECT_EQ(f.text(), before);
  }
  // Typing itself still works, and a move stores nothing that was not typed.
  log()->body_view()->setFocus();
  log()->body_view()->moveCursor(QTextCursor::Start);
  press_with_text(log()->body_view(), Qt::Key_Z, QStringLiteral("z"), Qt::AltModifier);
  type_text(log()->body_view(), QStringLiteral("x"));
  log()->navigate(NavigationBar::Next);
  EXPECT_EQ(stored_text(data_file("Kel.mdb"), 1, "内容"), u"x本文 1");
}

TEST_F(DesktopKeysTest, AltEOpensTheEditMenuWhoseCaptionStaysAsWritten) {
  open_mails(2);
  EXPECT_EQ(edit_menu()->title(), QStringLiteral("編集(&Ｅ)"));
  for (QWidget* focus : {static_cast<QWidget*>(log()->body_view()), static_cast<QWidget*>(log()->field_box(3))}) {
    focus->setFocus();
    QApplication::processEvents();
    const QString body = log()->body_view()->toPlainText();
    const QString subject = log()->field_box(3)->text();
    press_with_text(focus, Qt::Key_E, QStringLiteral("e"), Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_TRUE(edit_menu()->isVisible());
    EXPECT_EQ(log()->body_view()->toPlainText(), body);
    EXPECT_EQ(log()->field_box(3)->text(), subject);
    edit_menu()->hide();
    frame()->menuBar()->setActiveAction(nullptr);
  }
}

TEST_F(DesktopKeysTest, TogglingTheDataSheetKeepsTheCurrentRecord) {
  open_mails(44);
  DataSheet* sheet = log()->data_sheet();
  for (int position : {3, 44}) {
    SCOPED_TRACE(position);
    log()->run_toolbar_key(QStringLiteral("list"));  // shown
    ASSERT_TRUE(sheet->isVisible());
    // The cursor in the last shown column: Tab would go on to the next row.
    const QModelIndex cell = sheet->model()->index(position - 1, 6);
    sheet->scrollTo(cell);
    QTest::mouseClick(sheet->viewport(), Qt::LeftButton, {}, sheet->visualRect(cell).center());
    ASSERT_EQ(log()->count_text()->text(), QStringLiteral("%1/44").arg(position));
    ASSERT_TRUE(sheet->hasFocus());
    QTest::keyClick(sheet, Qt::Key_L, Qt::ControlModifier);  // hidden by Ctrl+L from inside it
    ASSERT_FALSE(sheet->isVisible());
    EXPECT_EQ(log()->count_text()->text(), QStringLiteral("%1/44").arg(position));
    log()->run_toolbar_key(QStringLiteral("list"));  // and by the button
    sheet->setFocus();
    log()->run_toolbar_key(QStringLiteral("list"));
    EXPECT_EQ(log()->count_text()->text(), QStringLiteral("%1/44").arg(position));
  }
}

TEST_F(DesktopKeysTest, WithoutADataFileTheFrameCaptionIsTheProgramsName) {
  fs::create_directories(data_dir());
  std::ofstream(data_file("Kel.mdb")) << "not a database";
  ASSERT_TRUE(start());
  ASSERT_FALSE(log()->data_file_open());
  EXPECT_EQ(caption(), QStringLiteral("KelKel"));
}

TEST_F(DesktopKeysTest, QtsOwnDialogsSpeakJapanese) {
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
  EXPECT_EQ(QCoreApplication::translate("QFontDialog", "Select Font"), QStringLiteral("フォントの選択"));
}

}  // namespace
}  // namespace kel::ui::test
