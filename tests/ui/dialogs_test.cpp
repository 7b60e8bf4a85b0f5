// The real dialogs of the one wrapper (no script): their buttons speak Japanese like the rest of
// the program.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "ui/dialogs/dialogs.h"

namespace kel::ui::test {
namespace {

TEST(DialogsTest, AQuestionShowsJapaneseYesAndNoButtonsAndReportsTheChoice) {
  Dialogs::set_script(nullptr);
  struct Row {
    QMessageBox::StandardButton clicked;
    Answer expected;
  };
  for (const Row& row : {Row{QMessageBox::Yes, Answer::Yes}, Row{QMessageBox::No, Answer::No}}) {
    QString yes_text, no_text;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      yes_text = box->button(QMessageBox::Yes)->text();
      no_text = box->button(QMessageBox::No)->text();
      box->button(row.clicked)->click();
    });
    Dialogs dialogs;
    EXPECT_EQ(dialogs.question(u"選択されているデータを削除してもよろしいですか？"), row.expected);
    EXPECT_EQ(yes_text, QStringLiteral("はい(&Y)"));
    EXPECT_EQ(no_text, QStringLiteral("いいえ(&N)"));
  }
}

}  // namespace
}  // namespace kel::ui::test
