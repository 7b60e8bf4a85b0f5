/*
 * Checks how the answer to the line-width prompt is read as a 16-bit number, then runs the whole
 * rewrap command against a scripted user interface. A test queues answers in ScriptedUi, calls
 * mojisu_henkou, and then looks at the recorded prompts, proposals, questions and messages, at the
 * text and at the remembered width. The last test carries one remembered width and one ScriptedUi
 * through its calls, so its steps depend on their order.
 */
#include "rewrap/rewrap_command.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "jcode/utf8.h"
#include "text/rewrap.h"

namespace kel {
namespace {

// Answers inputs and questions from queues and records what was shown.
class ScriptedUi : public UserInterface {
 public:
  void message(const std::u16string& text, MessageIcon) override { messages.push_back(text); }
  Answer question(const std::u16string& text, Answer, MessageIcon) override {
    questions.push_back(text);
    return Answer::Yes;
  }
  std::optional<std::u16string> input(const std::u16string& prompt, const std::u16string&,
                                      const std::u16string& proposal) override {
    prompts.push_back(prompt);
    proposals.push_back(proposal);
    // An answer must be queued for each expected call, since front() on an empty deque is
    // undefined. A queued nullopt stands for a cancelled prompt.
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<std::optional<std::u16string>> answers;
  std::vector<std::u16string> messages, questions, prompts, proposals;
};

// Leading blanks are skipped, and reading ends where the number does, so "12 34" gives 12 and "1e"
// gives 1. Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4. The range counts after
// rounding: 32767.4 fits, while 32767.5 would become 32768 and gives nullopt.
TEST(RewrapCommand, AnswersReadAsTheLeadingNumber) {
  struct Case {
    std::optional<std::u16string> answer;
    std::optional<std::int16_t> width;
  } const cases[] = {
      {u"38", 38},
      {u"  20", 20},
      {u"\t 7abc", 7},
      {u"12 34", 12},
      {u"2.5", 2},
      {u"3.5", 4},
      {u"2.4999", 2},
      {u"-0.5", 0},
      {u"1e2", 100},
      {u"1e", 1},
      {u"abc", 0},
      {u"", 0},
      {std::nullopt, 0},
      {u"-7", -7},
      {u"+9", 9},
      {u"32767", 32767},
      {u"32767.4", 32767},
      {u"32767.5", std::nullopt},
      {u"99999", std::nullopt},
      {u"-32768", -32768},
      {u"-32769", std::nullopt},
      {u"1e9", std::nullopt},
      {u".5", 0},
      {u"1.5", 2},
      {u"　10", 10},
      {u"０", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_WidthAnswer(c.answer), c.width)
        << (c.answer ? std::string(c.answer->begin(), c.answer->end()) : "cancel");
  }
}

// Both widths may mix within one number, in the exponent too: １e２ gives 100. Kanji numerals are
// not digits, so 一二 gives 0 like other text without a leading number.
TEST(RewrapCommand, FullWidthDigitsReadLikeHalfWidthOnes) {
  struct Case {
    std::u16string answer;
    std::optional<std::int16_t> width;
  };
  const Case cases[] = {
      {u"１２", 12},     {u"３８", 38}, {u"　１０", 10}, {u"１2", 12},
      {u"-５", -5},      {u"２.５", 2}, {u"１e２", 100}, {u"９９９９９", std::nullopt},
      {u"１２文字", 12}, {u"一二", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(read_WidthAnswer(c.answer), c.width) << utf8::from_utf16(c.answer);
}

TEST(RewrapCommand, PromptConfirmationAndRememberedWidth) {
  ScriptedUi ui;
  std::int16_t remembered = 0;
  std::u16string text = u"あいうえおかきくけこ";
  // Ten characters at width 4 make lines of 4, 4 and 2, with no line break after the last.
  ui.answers = {u"4"};
  EXPECT_TRUE(mojisu_henkou(ui, text, remembered, 38, kRewrapPlain));
  EXPECT_EQ(text, u"あいうえ\r\nおかきく\r\nけこ");
  EXPECT_EQ(ui.prompts.back(), u"一行の文字数を変更します。");
  EXPECT_EQ(ui.proposals.back(), u"38");  // nothing chosen yet: the default
  EXPECT_EQ(ui.questions.back(), u"4　で改行します。よろしいですか？");
  EXPECT_EQ(remembered, 4);

  // Answers that end the command without a question and leave the text alone.
  struct Case {
    std::optional<std::u16string> answer;
    std::int16_t remembered_after;
    const char16_t* next_proposal;
  } const cases[] = {
      {u"1", 1, u"1"}, {u"0", 0, u"38"}, {u"abc", 0, u"38"}, {u"", 0, u"38"}, {std::nullopt, 0, u"38"},
  };
  for (const Case& c : cases) {
    std::u16string untouched = u"ab\r\ncd";
    // The question from the confirmed run above is still recorded, so the count is compared rather
    // than tested for zero.
    const std::size_t questions = ui.questions.size();
    ui.answers = {c.answer};
    EXPECT_FALSE(mojisu_henkou(ui, untouched, remembered, 38, kRewrapPlain));
    EXPECT_EQ(untouched, u"ab\r\ncd");
    EXPECT_EQ(ui.questions.size(), questions);
    EXPECT_EQ(remembered, c.remembered_after);
    // This second call is cancelled at once; it is made to see which width the command proposes
    // after the answer above.
    ui.answers = {std::nullopt};
    mojisu_henkou(ui, untouched, remembered, 38, kRewrapPlain);
    EXPECT_EQ(ui.proposals.back(), c.next_proposal);
  }

  // Out of the 16-bit range: refused with a message, the remembered width kept.
  remembered = 12;
  ui.answers = {u"99999"};
  std::u16string untouched = u"x";
  EXPECT_FALSE(mojisu_henkou(ui, untouched, remembered, 38, kRewrapPlain));
  EXPECT_EQ(remembered, 12);
  // back() on an empty vector is undefined, so the test ends here if no message came.
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back(), kWidthOutOfRange);
}

}  // namespace
}  // namespace kel
