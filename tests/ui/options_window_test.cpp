// The options window through the main window's command: its four tabs (screenshots), the folder
// checks of both buttons, "中止(C)" with usable and unusable folders, "初期値", the colour dialog,
// the spin buttons, "参照" with the folder dialog, and the values in the files after a restart.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "app/settings_files.h"
#include "app/store/settings_store.h"
#include "jcode/utf8.h"
#include "ui/options/option_window.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

// Drives the options window the way a user does: the main window's menu command opens it, a
// callback works on its boxes and buttons while it is open, and the outcome is read from the
// settings and display records held by the main window. Folder boxes 0, 1 and 9 stand for DataHld,
// TensouHld and HomeADR. command2(0) stores and closes, command2(1) cancels, and both keep the
// window open while a folder is unusable. Most tests call start() first and then run_options();
// the start-up test writes its settings before start(), because the unusable folder has to be
// there when the program reads them.
class OptionsWindowTest : public UiTest {
 protected:
  // The start-up test installs a callback that refers to its own local counter. The exiting
  // default goes back before the base class cleans up, so nothing can reach that counter after its
  // test has ended.
  void TearDown() override {
    OptionSet::end_program() = [] { std::exit(0); };
    UiTest::TearDown();
  }
  // Runs "オプション(&O)" with `work` on the open window; true when it was shown.
  bool run_options(const std::function<void(OptionSet&)>& work) {
    bool shown = false;
    // The callback refers to locals of this call, so it is cleared once the command has returned.
    // A failed ASSERT_NE leaves only the callback: `shown` then stays false, which is how the
    // caller learns that `work` never ran.
    script_.on_window = [&](QDialog& window) {
      auto* options = qobject_cast<OptionSet*>(&window);
      ASSERT_NE(options, nullptr);
      shown = true;
      work(*options);
    };
    log()->action("menu_option")->trigger();
    script_.on_window = nullptr;
    return shown;
  }
  std::u16string u16(const fs::path& p) const { return utf8::to_utf16(p.string()); }
};

TEST_F(OptionsWindowTest, FourTabsFilledFromTheRecordsAndTheirScreenshots) {
  ASSERT_TRUE(start());
  const char* names[4] = {"folders", "result", "colours", "other"};
  EXPECT_TRUE(run_options([&](OptionSet& w) {
    EXPECT_EQ(w.windowTitle(), QStringLiteral("オプション"));
    ASSERT_EQ(w.tabs()->count(), 4);
    EXPECT_EQ(w.tabs()->tabText(0), QStringLiteral("フォルダ"));
    EXPECT_EQ(w.tabs()->tabText(3), QStringLiteral("その他"));
    EXPECT_EQ(w.folder_box(0)->text().toStdU16String(), log()->settings().DataHld);
    EXPECT_EQ(w.folder_box(1)->text().toStdU16String(), log()->settings().TensouHld);
    EXPECT_EQ(w.folder_box(9)->text().toStdU16String(), log()->settings().HomeADR);
    EXPECT_EQ(w.field_name(0)->text().toStdU16String(), log()->display().fieldRows[0].fieldName);
    EXPECT_EQ(w.area_name(0)->text(), QStringLiteral("検索部分"));
    // Boxes 0 and 1 belong to numbers[kHistoryCount] and numbers[kRewrapWidth]; 5 and 38 are what
    // a first start shows.
    EXPECT_EQ(w.number_box(0)->text(), QStringLiteral("5"));
    EXPECT_EQ(w.number_box(1)->text(), QStringLiteral("38"));
    for (int tab = 0; tab < 4; ++tab) {
      w.tabs()->setCurrentIndex(tab);
      // Lets the newly chosen tab lay itself out and paint before the picture is taken.
      QApplication::processEvents();
      EXPECT_TRUE(w.grab().save(QStringLiteral(KEL_SCREENSHOT_DIR "/kelkel_options_%1.png").arg(names[tab]), "PNG"));
    }
  }));
}

TEST_F(OptionsWindowTest, FolderChecksOfBothButtons) {
  ASSERT_TRUE(start());
  const std::u16string data_before = log()->settings().DataHld;
  // A missing parent: the message, the window stays, nothing stored; the box got its "/".
  for (int k : {0, 1}) {
    script_.shown.clear();
    EXPECT_TRUE(run_options([&](OptionSet& w) {
      // Both boxes are bad, yet a single message is expected: the check ends at the first failure,
      // and the data box comes before the transfer box.
      w.folder_box(0)->setText(QString::fromStdU16String(u16(root_ / "no/parent")));
      w.folder_box(1)->setText(QString::fromStdU16String(u16(root_ / "no/parent2")));
      w.command2(k)->click();
      EXPECT_TRUE(w.isVisible());
      EXPECT_EQ(w.folder_box(0)->text().toStdU16String(), u16(root_ / "no/parent") + u"/");
    }));
    EXPECT_EQ(script_.messages(), std::vector<std::u16string>{u"データホルダの指定　が不良です。再設定してください。"});
    EXPECT_EQ(log()->settings().DataHld, data_before);
  }
  // A transfer box that fails after a good data box: the data box shows its "/" all the same.
  script_.shown.clear();
  run_options([&](OptionSet& w) {
    w.folder_box(0)->setText(QString::fromStdU16String(u16(home_dir() / "data")));
    // An empty box gets its slash too and becomes "/", which is refused as a transfer folder. The
    // data box passes this time, so the message names the other one.
    w.folder_box(1)->setText(QString());
    w.command2(0)->click();
    EXPECT_EQ(w.folder_box(0)->text().toStdU16String(), u16(home_dir() / "data") + u"/");
    EXPECT_EQ(w.folder_box(1)->text(), QStringLiteral("/"));
  });
  EXPECT_EQ(script_.messages(), std::vector<std::u16string>{u"転送用ホルダの指定　が不良です。再設定してください。"});
  // A missing folder whose parent exists is made and stored.
  run_options([&](OptionSet& w) {
    // Only the last level is missing here. The transfer box still holds the stored folder it was
    // filled with, so the whole check passes and the window closes.
    w.folder_box(0)->setText(QString::fromStdU16String(u16(root_ / "newdata")));
    w.command2(0)->click();
    EXPECT_FALSE(w.isVisible());
  });
  EXPECT_TRUE(fs::is_directory(root_ / "newdata"));
  EXPECT_EQ(log()->settings().DataHld, u16(root_ / "newdata") + u"/");
}

TEST_F(OptionsWindowTest, CancelWithUsableFoldersStoresNothingButDefaultsStay) {
  ASSERT_TRUE(start());
  // Put straight into the live record, so that the comparison with a fresh set of defaults shows
  // what the button did.
  log()->display().colours[1].colour = 0x00010203;
  const std::u16string home_before = log()->settings().HomeADR;
  run_options([&](OptionSet& w) {
    w.folder_box(9)->setText(QStringLiteral("https://changed.example/"));
    // This button changes the display record at once, not at closing, so the cancel below does not
    // bring 0x00010203 back. The text typed into box 9 lives only in the window and is dropped.
    w.defaults_button(1)->click();  // colour tab
    w.command2(1)->click();
    EXPECT_FALSE(w.isVisible());
  });
  EXPECT_EQ(log()->settings().HomeADR, home_before);
  DisplayConfig defaults;
  set_DisplayDefaults(defaults);
  EXPECT_EQ(log()->display().colours[1].colour, defaults.colours[1].colour);
}

TEST_F(OptionsWindowTest, ColoursSpinButtonsNumbersAndTheFolderDialog) {
  ASSERT_TRUE(start());
  fs::create_directories(root_ / "picked");
  // The two colour answers are used in this order: the first serves button 7, the empty one
  // cancels the dialog of button 0.
  script_.answer_colour(QColor(0x12, 0x34, 0x56));
  script_.answer_colour(std::nullopt);
  script_.answer_folder(QString::fromStdU16String(u16(root_ / "picked")));
  run_options([&](OptionSet& w) {
    w.colour_button(7)->click();
    // Colours are kept with red in the lowest byte: red 0x12, green 0x34 and blue 0x56 give
    // 0x00563412.
    EXPECT_EQ(w.swatch_colour(7), 0x00563412u);
    EXPECT_EQ(w.swatch(7)->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
    w.colour_button(0)->click();  // cancelled: unchanged
    w.browse_button(1)->click();
    // The picked path goes into the box as it is. The closing slash is added when command2(0)
    // checks the box, hence the "/" in the stored value.
    EXPECT_EQ(w.folder_box(1)->text().toStdU16String(), u16(root_ / "picked"));
    // The spin buttons may step outside the allowed range; the limits apply on storing. Here 24
    // goes up to 25 and is stored as 20, while in the other box 1 goes down to 0 and is stored as
    // 1.
    w.number_box(0)->setText(QStringLiteral("24"));
    w.spin_button(0, true)->click();
    EXPECT_EQ(w.number_box(0)->text(), QStringLiteral("25"));
    w.number_box(1)->setText(QStringLiteral("1"));
    w.spin_button(1, false)->click();
    EXPECT_EQ(w.number_box(1)->text(), QStringLiteral("0"));
    w.field_label(2)->setText(QStringLiteral("送信者"));
    w.show_value(2)->setChecked(false);
    w.command2(0)->click();
  });
  EXPECT_EQ(log()->display().text_colour(2), 0x00563412u);
  EXPECT_EQ(log()->display().numbers[kHistoryCount], 20);
  EXPECT_EQ(log()->display().numbers[kRewrapWidth], 1);
  EXPECT_EQ(log()->display().fieldRows[2].label, u"送信者");
  EXPECT_EQ(log()->display().fieldRows[2].showValue, 0);
  EXPECT_EQ(log()->settings().TensouHld, u16(root_ / "picked") + u"/");
  // The values reach the files at shut-down and come back at the next start.
  ASSERT_TRUE(restart());
  EXPECT_EQ(log()->settings().TensouHld, u16(root_ / "picked") + u"/");
  EXPECT_EQ(log()->display().text_colour(2), 0x00563412u);
  EXPECT_EQ(log()->display().numbers[kHistoryCount], 20);
  EXPECT_EQ(log()->display().fieldRows[2].label, u"送信者");
}

TEST_F(OptionsWindowTest, NumbersTypedInFullWidthDigitsAreStored) {
  ASSERT_TRUE(start());
  run_options([&](OptionSet& w) {
    // Cleared first, so that the typed digits replace the number shown instead of joining it.
    w.number_box(0)->clear();
    type_text(w.number_box(0), QStringLiteral("１５"));
    w.number_box(1)->clear();
    type_text(w.number_box(1), QStringLiteral("３８"));
    // The step takes the full-width ３８ as 38 and writes 39 in ordinary digits. The step down then
    // brings back 38, the number expected in the record.
    w.spin_button(1, true)->click();
    EXPECT_EQ(w.number_box(1)->text(), QStringLiteral("39"));
    w.spin_button(1, false)->click();
    w.command2(0)->click();
  });
  EXPECT_EQ(log()->display().numbers[kHistoryCount], 15);
  EXPECT_EQ(log()->display().numbers[kRewrapWidth], 38);
}

TEST_F(OptionsWindowTest, KeepOriginalsCheckboxIsStoredAndComesBackAfterARestart) {
  ASSERT_TRUE(start());
  EXPECT_EQ(log()->settings().keepOriginals, 1);
  run_options([&](OptionSet& w) {
    ASSERT_NE(w.keep_originals_box(), nullptr);
    EXPECT_EQ(w.keep_originals_box()->text(), QStringLiteral("元のメールを保存する"));
    EXPECT_TRUE(w.keep_originals_box()->isChecked());
    w.keep_originals_box()->setChecked(false);
    w.command2(0)->click();
  });
  EXPECT_EQ(log()->settings().keepOriginals, 0);
  // Before the restart the 0 could come from the record in memory alone; after it, the value must
  // have been through the settings file.
  ASSERT_TRUE(restart());
  EXPECT_EQ(log()->settings().keepOriginals, 0);
  run_options([&](OptionSet& w) {
    EXPECT_FALSE(w.keep_originals_box()->isChecked());
    w.command2(1)->click();
  });
}

TEST_F(OptionsWindowTest, StartUpWithAMissingDataFolderOpensTheWindowAndCancelAsksToStoreOrEnd) {
  AppSettings settings = default_AppSettings(program_home_at(u16(home_dir())));
  const std::u16string bad = u16(root_ / "missing/parent/folder") + u"/";
  settings.DataHld = bad;
  ASSERT_TRUE(write_SettingsStore(settings));
  fs::create_directories(root_ / "good");
  // No runs first because it leaves the unusable folder in force, and the Yes round has to meet
  // that folder again at its own start.
  for (Answer answer : {Answer::No, Answer::Yes}) {
    int ended = 0;
    // The default would end the test process through std::exit; the counter records the request
    // instead.
    OptionSet::end_program() = [&] { ++ended; };
    script_.shown.clear();
    // Set directly and not through run_options(), because the window opens inside start() and not
    // from the menu.
    script_.on_window = [&](QDialog& window) {
      auto& w = static_cast<OptionSet&>(window);
      EXPECT_EQ(w.folder_box(0)->text().toStdU16String(), bad);
      w.command2(1)->click();  // the box is unusable: refused with the message
      EXPECT_TRUE(w.isVisible());
      w.folder_box(0)->setText(QString::fromStdU16String(u16(root_ / "good")));
      script_.answer_question(answer);
      // Opened from the menu, a cancel with usable folders closes without a question. At start-up
      // it asks first, and the queued answer decides whether the folder is stored.
      w.command2(1)->click();
      EXPECT_FALSE(w.isVisible());
    };
    ASSERT_TRUE(start());
    script_.on_window = nullptr;
    ASSERT_GE(script_.messages().size(), 2u);
    EXPECT_EQ(script_.messages()[0], u"データホルダ のドライブが存在しません。確認してください。");
    EXPECT_EQ(script_.messages()[1], u"データホルダの指定　が不良です。再設定してください。");
    std::vector<ShownDialog> questions;
    for (const ShownDialog& d : script_.shown)
      if (d.kind == DialogKind::Question) questions.push_back(d);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text,
              u"現在の設定を、登録しないとプログラムを起動できません。\r\n登録しない場合はプログラムを終了します。\r\n"
              u"登録しますか。");
    EXPECT_EQ(questions[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(ended, answer == Answer::No ? 1 : 0);
    EXPECT_EQ(log()->settings().DataHld, answer == Answer::Yes ? u16(root_ / "good") + u"/" : bad);
    frame_.reset();  // no shut-down: the settings store keeps the unusable folder for the next round
  }
}

}  // namespace
}  // namespace kel::ui::test
