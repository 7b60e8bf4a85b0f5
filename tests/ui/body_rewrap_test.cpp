// A body re-wrapped in the record view is what the data file keeps: wherever the focus was when
// the command ran, and whether or not the person then clicks into the body, moving away and back
// shows the re-wrapped body, and that is the stored one.

#include <QAction>
#include <QTest>
#include <QToolButton>

#include "jcode/utf8.h"
#include "text/rewrap.h"
#include "ui/browser/navigation_bar.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

// Each case drives one menu command from a known focus, moves to record 2 and back, and checks the
// body view and the data file against a direct call of mojisuu_henkan_sub with the same csw. The
// fixture leaves a.mdb open on its first record, and the tests rely on that: record id 1 is both
// the body on screen and the stored text read through stored_text.
struct RewrapCase {
  const char* command;  // control name of the menu item
  std::int16_t csw;
  bool focus_in_body;  // else in the 件名 box
  bool click_into_body;
};

std::string case_name(const ::testing::TestParamInfo<RewrapCase>& info) {
  const RewrapCase& c = info.param;
  return std::string(c.command) + (c.focus_in_body ? "_FocusInBody" : "_FocusInFieldBox") +
         (c.click_into_body ? "_ThenClickIntoBody" : "_NoClick");
}

class BodyRewrapFixture : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The file is filled before start(), and the 1/5 check stops a test early if the view is not
    // on the first of the five mails.
    fs::create_directories(data_dir());
    add_mails(data_file("a.mdb"), japanese_mails());
    ASSERT_TRUE(start());
    log()->dbopen(utf8::to_utf16(data_file("a.mdb").string()));
    ASSERT_EQ(log()->count_text()->text(), QStringLiteral("1/5"));
  }
  void nav(NavigationBar::Move move) { QTest::mouseClick(log()->navigation()->button(move), Qt::LeftButton); }
};

class BodyRewrapTest : public BodyRewrapFixture, public ::testing::WithParamInterface<RewrapCase> {};

TEST_P(BodyRewrapTest, WhatIsShownAfterMovingAwayAndBackIsTheStoredRewrappedBody) {
  const RewrapCase& c = GetParam();
  const fs::path file = data_file("a.mdb");
  const std::u16string old_body = stored_text(file, 1, "内容");
  const std::u16string expected = mojisuu_henkan_sub(old_body, 5, c.csw);
  // If width 5 left the body as it was, the later comparisons would pass without the command doing
  // anything.
  ASSERT_NE(expected, old_body);

  BodyView* body = log()->body_view();
  if (c.focus_in_body) {
    body->setFocus();
  } else {
    log()->field_box(3)->setFocus();
  }
  // Both answers are queued before trigger(), because the width prompt and the confirmation come
  // up while the command runs.
  script_.answer_input(u"5");
  script_.answer_question(Answer::Yes);
  log()->action(QString::fromLatin1(c.command))->trigger();
  ASSERT_EQ(body->body(), expected);
  if (c.click_into_body) {
    QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(body->hasFocus());
  }

  nav(NavigationBar::Next);
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("2/5"));
  // Read after leaving the record and again after returning, so a move that wrote the old body
  // back would be caught.
  EXPECT_EQ(stored_text(file, 1, "内容"), expected);
  nav(NavigationBar::Previous);
  EXPECT_EQ(log()->count_text()->text(), QStringLiteral("1/5"));
  EXPECT_EQ(body->body(), expected);
  EXPECT_EQ(stored_text(file, 1, "内容"), expected);
  const bool all_data = std::string(c.command).find("all") != std::string::npos;
  // Ids start at 1 and the mail list at 0, so id 2 is japanese_mails()[1]. Commands without "all"
  // in their name must leave records 2 to 5 alone.
  for (std::int64_t id = 2; id <= 5; ++id) {
    const std::u16string before = japanese_mails()[static_cast<std::size_t>(id - 1)].body;
    EXPECT_EQ(stored_text(file, id, "内容"), all_data ? mojisuu_henkan_sub(before, 5, c.csw) : before) << id;
  }
}

std::vector<RewrapCase> rewrap_cases() {
  const std::pair<const char*, std::int16_t> commands[] = {
      {"menu_mojisu", 0}, {"menu_mojisu_cut", 3}, {"menu_mojisu_all", 0}, {"menu_mojisu_all_cut", 3}};
  std::vector<RewrapCase> cases;
  for (const auto& [command, csw] : commands) {
    // Four commands, two focus places and two click choices give 16 cases.
    for (bool focus_in_body : {false, true}) {
      for (bool click : {false, true}) cases.push_back({command, csw, focus_in_body, click});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryCommandAndFocus, BodyRewrapTest, ::testing::ValuesIn(rewrap_cases()), case_name);

// A Japanese input method in its full-width mode types the width as "１２".
TEST_F(BodyRewrapFixture, AWidthTypedInFullWidthDigitsIsRead) {
  const fs::path file = data_file("a.mdb");
  const std::u16string old_body = stored_text(file, 1, "内容");
  script_.answer_input(u"１２");
  script_.answer_question(Answer::Yes);
  log()->action(QStringLiteral("menu_mojisu"))->trigger();
  // The last dialog is the confirmation, and it shows the width already turned into half-width
  // digits.
  EXPECT_EQ(script_.shown.back().text, u"12　で改行します。よろしいですか？");
  EXPECT_EQ(log()->body_view()->body(), mojisuu_henkan_sub(old_body, 12, 0));
  nav(NavigationBar::Next);
  EXPECT_EQ(stored_text(file, 1, "内容"), mojisuu_henkan_sub(old_body, 12, 0));
}

}  // namespace
}  // namespace kel::ui::test
