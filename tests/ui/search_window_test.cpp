// The search window and the result list driven through the real main window: opening the window,
// its kind and size, label clicks, Enter, the three modes, STOP-free runs, clearing, the list on the
// clipboard and in its window with the 100-record question, and pictures of both.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>

#include "jcode/utf8.h"
#include "search/result_list.h"
#include "ui/browser/progress_panel.h"
#include "ui/editor/editor_window.h"
#include "ui/search/kensaku_frm.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

class SearchWindowTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    fs::create_directories(data_dir());
    add_mails(data_file("Kel.mdb"), japanese_mails());
    ASSERT_TRUE(start());
    ASSERT_TRUE(log()->data_file_open());
  }
  KensakuFrm* open_window() {
    log()->action(QStringLiteral("menu_kenskau"))->trigger();
    QApplication::processEvents();
    return log()->search_window();
  }
  QString position() const { return log()->count_text()->text(); }
};

TEST_F(SearchWindowTest, WindowIsAFixedToolWindowAboveTheFrame) {
  KensakuFrm* w = open_window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), QStringLiteral("検索"));
  EXPECT_EQ(w->windowFlags() & Qt::WindowType_Mask, Qt::Tool);  // no task-bar entry
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);     // topmost
  EXPECT_EQ(w->parentWidget(), frame());
  EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(w->minimumSize(), w->maximumSize());
  const QStringList labels = {"内容", "件名", "差出人", "日時", "宛先"};
  for (int j = 0; j < 5; ++j) EXPECT_EQ(w->Label1(j)->text(), labels[j]);
  EXPECT_TRUE(w->Option1(0)->isChecked());
  EXPECT_FALSE(w->Check1()->isChecked());
  EXPECT_EQ(w->SSCommand1()->text(), QStringLiteral("検索開始(&F)"));
  EXPECT_EQ(w->SSCommand5()->text(), QStringLiteral("検索結果一覧(&V)"));
  EXPECT_EQ(w->SSCommand7()->text(), QStringLiteral("条件ｸﾘｱ(&C)"));
  // The boxes take the colours of "検索部分" (light grey on black by default).
  EXPECT_EQ(w->Text1(0)->palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
  EXPECT_EQ(w->Text1(0)->palette().color(QPalette::Text), QColor(0, 0, 0));
  // Centred over the frame.
  const QRect f = frame()->frameGeometry();
  EXPECT_NEAR(w->frameGeometry().center().x(), f.center().x(), 2);
  // A second 検索(&F) keeps the same window.
  EXPECT_EQ(open_window(), w);
}

TEST_F(SearchWindowTest, TheConditionFrameHoldsItsRowsBelowItsCaption) {
  KensakuFrm* w = open_window();
  ASSERT_NE(w, nullptr);
  auto* frame = w->findChild<QGroupBox*>(QStringLiteral("Frame1"));
  ASSERT_NE(frame, nullptr);
  // The frame's caption and top border lie above its inside; every row lies below them and above
  // the bottom border.
  const QRect inside = frame->contentsRect();
  for (QWidget* row : {static_cast<QWidget*>(w->Text1(1)), static_cast<QWidget*>(w->Text1(2)),
                       static_cast<QWidget*>(w->Label1(2)), static_cast<QWidget*>(w->Text1(0))}) {
    SCOPED_TRACE(row->objectName().toStdString());
    EXPECT_GE(row->geometry().top(), inside.top());
    EXPECT_LE(row->geometry().bottom(), frame->height() - 2);
  }
  // What lies below the frame stays below it, inside the window.
  EXPECT_GE(w->Check1()->y(), frame->geometry().bottom());
  EXPECT_LE(w->Check1()->geometry().bottom(), w->height());
  QApplication::processEvents();
  EXPECT_TRUE(w->grab().save(QStringLiteral(KEL_SCREENSHOT_DIR "/kelkel_search_conditions.png"), "PNG"));
}

TEST_F(SearchWindowTest, LabelClickFocusesItsBox) {
  KensakuFrm* w = open_window();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  for (int j : {3, 0, 2}) {
    QTest::mouseClick(w->Label1(j), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(w->Text1(j)->hasFocus()) << j;
  }
}

TEST_F(SearchWindowTest, TabGoesThroughTheBoxesRowByRow) {
  KensakuFrm* w = open_window();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  // The window opens with the focus in 差出人, the box at the top left.
  EXPECT_TRUE(w->Text1(2)->hasFocus());
  // Then 件名, 日時, 宛先 and 内容 before the check box.
  const std::vector<QWidget*> order = {w->Text1(1), w->Text1(3), w->Text1(4), w->Text1(0), w->Check1()};
  for (std::size_t i = 0; i < order.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), order[i]) << i;
  }
}

TEST_F(SearchWindowTest, TheSearchWindowKeepsItsFocusAndOwnsItsMessages) {
  KensakuFrm* w = open_window();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  // A clicked button keeps the focus although the run disables it meanwhile.
  w->Text1(1)->setText(QStringLiteral("見積書"));
  QTest::mouseClick(w->SSCommand1(), Qt::LeftButton);
  EXPECT_EQ(position(), QStringLiteral("1/2"));
  EXPECT_TRUE(w->SSCommand1()->hasFocus());

  // The criteria message of a search given here belongs to the search window, and the focus comes
  // back here afterwards, not into the record view behind it, though the window manager handed it
  // to the main window while the message was open.
  QWidget* owner_meanwhile = nullptr;
  script_.on_shown = [&](const ShownDialog&) {
    owner_meanwhile = log()->dialogs().owner();
    frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == frame(); }));
  };
  w->Option1(2)->setChecked(true);
  w->Text1(1)->clear();
  w->Text1(3)->setText(QStringLiteral("abc"));
  w->Text1(3)->setFocus();
  press_key(w->Text1(3), Qt::Key_Return);
  ASSERT_EQ(script_.messages().size(), 1u);
  EXPECT_EQ(owner_meanwhile, w);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }));
  EXPECT_EQ(QApplication::focusWidget(), w->Text1(3));
  // Afterwards the main window's own commands ask over the main window again.
  EXPECT_EQ(log()->dialogs().owner(), log());
}

TEST_F(SearchWindowTest, AccessKeysPressTheButtonsNotTheMainMenus) {
  KensakuFrm* w = open_window();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }));
  w->Text1(1)->setFocus();
  w->Text1(1)->setText(QStringLiteral("見積書"));
  // Alt+F: 検索開始(&F), not the main window's ファイル(&F) menu.
  QTest::keyClick(w->Text1(1), Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(position(), QStringLiteral("1/2"));
  // Alt+V: 検索結果一覧(&V), not the 表示(&V) menu.
  QTest::keyClick(w->Text1(1), Qt::Key_V, Qt::AltModifier);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(w->pendingSearchCommand(), 5);
  EXPECT_NE(log()->result_window(), nullptr);
  // Alt+C: 条件ｸﾘｱ(&C), also while a button has the focus.
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }));
  w->Check1()->setFocus();
  QTest::keyClick(w->Check1(), Qt::Key_C, Qt::AltModifier);
  EXPECT_TRUE(w->Text1(1)->text().isEmpty());
  EXPECT_EQ(position(), QStringLiteral("1/5"));
}

TEST_F(SearchWindowTest, BoxesTakeChangedColoursWhenTheMainWindowApplies) {
  KensakuFrm* w = open_window();
  log()->display().colours[kAreaSearch].colour = 0xC0FFC0;               // light green
  log()->display().colours[kAreaCount + kAreaSearch].colour = 0x800000;  // navy
  log()->activate();                                                     // as after the options window
  EXPECT_EQ(w->Text1(4)->palette().color(QPalette::Base), QColor(0xC0, 0xFF, 0xC0));
  EXPECT_EQ(w->Text1(4)->palette().color(QPalette::Text), QColor(0, 0, 0x80));
}

TEST_F(SearchWindowTest, EnterSearchesAndTheViewShowsTheHits) {
  KensakuFrm* w = open_window();
  w->Text1(1)->setText(QStringLiteral("見積書"));
  press_key(w->Text1(2), Qt::Key_Return);
  EXPECT_EQ(w->pendingSearchCommand(), 1);
  EXPECT_EQ(position(), QStringLiteral("1/2"));
  EXPECT_EQ(log()->view_count(), 2);
  EXPECT_FALSE(log()->progress_panel()->isVisible());

  // OR over two boxes; AND over the same two.
  w->Text1(2)->setText(QStringLiteral("高橋"));
  w->Option1(1)->setChecked(true);
  w->SSCommand1()->click();
  EXPECT_EQ(position(), QStringLiteral("1/3"));
  w->Option1(0)->setChecked(true);
  w->SSCommand1()->click();
  EXPECT_EQ(position(), QStringLiteral("0/0"));

  // The case-insensitive search finds the full-width name, the exact one does not.
  w->SSCommand7()->click();
  EXPECT_EQ(position(), QStringLiteral("1/5"));
  EXPECT_TRUE(w->Text1(1)->text().isEmpty());
  w->Text1(1)->setText(QStringLiteral("kelkel"));
  w->SSCommand1()->click();
  EXPECT_EQ(position(), QStringLiteral("1/1"));
  w->Check1()->setChecked(true);
  w->SSCommand1()->click();
  EXPECT_EQ(position(), QStringLiteral("0/0"));

  // 検索条件クリアー(&C) brings every record back.
  log()->action(QStringLiteral("menu_serch_cls"))->trigger();
  EXPECT_EQ(position(), QStringLiteral("1/5"));
}

TEST_F(SearchWindowTest, EqualModeAndTheCriteriaMessage) {
  KensakuFrm* w = open_window();
  w->Option1(2)->setChecked(true);
  w->Text1(1)->setText(QStringLiteral("新年のご挨拶"));
  w->SSCommand1()->click();
  EXPECT_EQ(position(), QStringLiteral("1/1"));
  w->Text1(1)->clear();
  w->Text1(3)->setText(QStringLiteral("abc"));
  w->SSCommand1()->click();
  ASSERT_EQ(script_.messages().size(), 1u);
  EXPECT_EQ(script_.messages()[0], u"[日時] = #abc#\r検索条件に誤りがあります。\r確認してください。");
  EXPECT_EQ(position(), QStringLiteral("1/1"));  // the previous view stays
}

TEST_F(SearchWindowTest, ListGoesToTheClipboardAndItsWindow) {
  KensakuFrm* w = open_window();
  w->Text1(1)->setText(QStringLiteral("見積書"));
  w->SSCommand1()->click();
  w->SSCommand5()->click();
  EXPECT_EQ(w->pendingSearchCommand(), 5);
  const QString clip = QGuiApplication::clipboard()->text();
  const QString separator(65, QLatin1Char('-'));
  EXPECT_TRUE(clip.startsWith(separator + QStringLiteral("\n件　名：見積書送付のお願い\n差出人：鈴木 一郎")));
  EXPECT_TRUE(clip.endsWith(QStringLiteral("伊藤\n\n") + separator));
  EXPECT_EQ(clip.count(separator), 3);
  ASSERT_NE(log()->result_window(), nullptr);
  EXPECT_TRUE(log()->result_window()->isVisible());
  EXPECT_EQ(static_cast<Editor*>(log()->result_window())->text_view()->toPlainText(), clip);
  EXPECT_TRUE(script_.shown.empty());  // two records: no question
}

// The editor window that shows the list is an ordinary window of the frame; the search window
// asks to be kept above every ordinary window, so the list does not cover it, and listing neither
// hides nor closes it.
TEST_F(SearchWindowTest, TheSearchWindowStaysAboveTheListWindow) {
  KensakuFrm* w = open_window();
  w->Text1(1)->setText(QStringLiteral("見積書"));
  w->SSCommand1()->click();
  for (int round = 0; round < 2; ++round) {  // the editor made, then the one already open
    w->SSCommand5()->click();
    QApplication::processEvents();
    QWidget* list = log()->result_window();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(log()->search_window(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());
    ASSERT_NE(w->windowHandle(), nullptr);
    ASSERT_NE(list->windowHandle(), nullptr);
    EXPECT_TRUE(w->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(list->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->windowHandle()->transientParent(), frame()->windowHandle());
    EXPECT_NE(list->windowHandle()->transientParent(), w->windowHandle());
  }
}

TEST_F(SearchWindowTest, LongListAsksFirst) {
  std::vector<Mail> many(101, Mail{u"a", u"", u"", u"", u"many", u"x"});
  add_mails(data_file("Kel.mdb"), many);
  stop();
  ASSERT_TRUE(start());
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  script_.answer_question(Answer::No);
  log()->action(QStringLiteral("menu_dsp"))->trigger();
  ASSERT_EQ(script_.shown.size(), 1u);
  EXPECT_EQ(script_.shown[0].text, u"検索結果が 106 あります。表示しますか。");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  EXPECT_EQ(log()->result_window(), nullptr);
}

TEST_F(SearchWindowTest, ClosingTheWindowDiscardsItsConditions) {
  KensakuFrm* w = open_window();
  w->Text1(1)->setText(QStringLiteral("見積書"));
  w->Option1(1)->setChecked(true);
  w->close();
  QApplication::processEvents();
  QTest::qWait(10);
  KensakuFrm* again = open_window();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->Text1(1)->text().isEmpty());
  EXPECT_TRUE(again->Option1(0)->isChecked());
}

TEST_F(SearchWindowTest, Screenshots) {
  frame()->resize(960, 640);
  KensakuFrm* w = open_window();
  w->Text1(1)->setText(QStringLiteral("見積書"));
  w->Text1(2)->setText(QStringLiteral("鈴木 伊藤"));
  w->Option1(1)->setChecked(true);
  w->SSCommand1()->click();
  QApplication::processEvents();
  // The search window drawn over the main window where it stands.
  QPixmap picture = frame()->grab();
  {
    QPainter painter(&picture);
    painter.drawPixmap(w->geometry().topLeft() - frame()->geometry().topLeft(), w->grab());
  }
  ASSERT_TRUE(picture.save(QStringLiteral(KEL_SCREENSHOT_DIR "/kelkel_search_window.png"), "PNG"));
  w->SSCommand5()->click();
  ASSERT_NE(log()->result_window(), nullptr);
  ASSERT_TRUE(log()->result_window()->grab().save(QStringLiteral(KEL_SCREENSHOT_DIR "/kelkel_result_list.png"), "PNG"));
}

}  // namespace
}  // namespace kel::ui::test
