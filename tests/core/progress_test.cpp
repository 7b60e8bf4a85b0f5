// The progress protocol: modes, the 20 marks, the step rounding and the time texts.

#include <gtest/gtest.h>

#include <chrono>

#include "core/progress.h"
#include "jcode/utf8.h"
#include "recording_progress_view.h"

namespace kel {
namespace {

using testing::RecordingView;
std::string u8(std::u16string_view text) { return utf8::from_utf16(text); }

// Time stands still until a test calls advance(), so elapsed texts can be compared exactly. The
// function from clock() captures this object's address, so a FakeClock has to be declared before
// the bar that uses it and outlive it.
struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  void advance(double seconds) {
    // The cast is needed because a duration counted in double does not convert implicitly to the
    // clock's own duration; a fraction below one tick is cut off.
    now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  }
  ProgressBar::Clock clock() {
    return [this] { return now; };
  }
};

TEST(Progress, HalfEvenDivision) {
  struct Case {
    // Exact halves go to the even quotient: 10/20 = 0.5 gives 0, 30/20 = 1.5 gives 2, 50/20 = 2.5
    // gives 2, 70/20 = 3.5 gives 4. Anything past the half rounds up, as 11/20 does.
    std::int64_t a, b, q;
  } cases[] = {{0, 20, 0},  {5, 20, 0},   {10, 20, 0}, {11, 20, 1}, {30, 20, 2}, {50, 20, 2}, {70, 20, 4},
               {90, 20, 4}, {100, 20, 5}, {7, 2, 4},   {5, 2, 2},   {3, 5, 1},   {2, 5, 0}};
  for (const Case& c : cases) EXPECT_EQ(divide_HalfEven(c.a, c.b), c.q) << c.a << "/" << c.b;
}

TEST(Progress, StepIsTotalOverTwentyRoundedHalfToEven) {
  struct Case {
    // Totals up to 10 give step 0, so a step cannot be used as a divisor unchecked.
    std::int32_t total, step;
  } cases[] = {{0, 0}, {5, 0}, {10, 0}, {11, 1}, {30, 2}, {50, 2}, {70, 4}, {100, 5}, {20000, 1000}};
  for (const Case& c : cases) {
    RecordingView view;
    ProgressBar bar(view);
    bar.dsp_ProgressBar(ProgressBar::kStart, c.total);
    EXPECT_EQ(bar.step(), c.step) << c.total;
    EXPECT_EQ(bar.total(), c.total);
  }
}

// Hours grow past two digits instead of wrapping at 100, and a negative time is shown as zero.
TEST(Progress, ElapsedTexts) {
  EXPECT_EQ(u8(format_Elapsed(0)), "00:00:00");
  EXPECT_EQ(u8(format_Elapsed(61)), "00:01:01");
  EXPECT_EQ(u8(format_Elapsed(3601)), "01:00:01");
  EXPECT_EQ(u8(format_Elapsed(359999)), "99:59:59");
  EXPECT_EQ(u8(format_Elapsed(360000)), "100:00:00");
  EXPECT_EQ(u8(format_Elapsed(-5)), "00:00:00");
}

TEST(Progress, StartShowsThePanelAndEveryCallLetsEventsThrough) {
  RecordingView view;
  FakeClock clock;
  ProgressBar bar(view, clock.clock());
  bar.dsp_ProgressBar(ProgressBar::kStart, 40);
  ASSERT_EQ(view.calls.size(), 3u);
  EXPECT_EQ(view.calls[0].kind, 'S');
  EXPECT_EQ(view.calls[0].number, 40);
  EXPECT_EQ(view.calls[1].kind, 'V');
  EXPECT_EQ(view.calls[1].number, 0);
  EXPECT_EQ(view.calls[2].kind, 'E');
  view.calls.clear();
  // Zero and these negative numbers touch neither bar nor text; the one 'E' per call is all that
  // reaches the view.
  bar.dsp_ProgressBar(0, 0);
  bar.dsp_ProgressBar(-1, 0);
  bar.dsp_ProgressBar(-7, 99);
  ASSERT_EQ(view.calls.size(), 3u);
  for (const auto& c : view.calls) EXPECT_EQ(c.kind, 'E');
}

TEST(Progress, HundredRecordsUpdateAboutEveryFifth) {
  RecordingView view;
  ProgressBar bar(view);
  bar.dsp_ProgressBar(ProgressBar::kStart, 100);
  // Drops the value 0 sent by the start, which would otherwise lead the list of shown values.
  view.calls.clear();
  for (int i = 1; i <= 100; ++i) bar.dsp_ProgressBar(i, 0);
  const std::vector<std::int64_t> shown = view.values();
  // Mark k is first reached at the value whose quotient by 5 rounds to k: 1, 3, 8, 13, ..., 98.
  std::vector<std::int64_t> expected = {1};
  // The step is 5, so 2/5 = 0.4 still belongs to mark 0 while 3/5 = 0.6 opens mark 1; 98/5 = 19.6
  // opens mark 20, the last.
  for (int v = 3; v <= 100; v += 5) expected.push_back(v);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(shown.size(), 21u);
  for (int k = 0; k <= 20; ++k) EXPECT_TRUE(bar.mark(k)) << k;
  EXPECT_EQ(view.texts().size(), 21u);
}

// 5/20 rounds to step 0, and with that step no record is skipped.
TEST(Progress, FiveRecordsUpdateAtEveryRecord) {
  RecordingView view;
  ProgressBar bar(view);
  bar.dsp_ProgressBar(ProgressBar::kStart, 5);
  view.calls.clear();
  for (int i = 1; i <= 5; ++i) bar.dsp_ProgressBar(i, 0);
  EXPECT_EQ(view.values(), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
}

TEST(Progress, MarkIndexOutsideTheRangeUpdatesEveryCallAndTooLargeValuesLeaveTheBar) {
  RecordingView view;
  ProgressBar bar(view);
  bar.dsp_ProgressBar(ProgressBar::kStart, 100);
  view.calls.clear();
  // 200/5 = 40 lies beyond marks 0 to 20, so the repeated call is not held back as already shown.
  bar.dsp_ProgressBar(200, 0);  // mark 40
  bar.dsp_ProgressBar(200, 0);
  EXPECT_EQ(view.texts().size(), 2u);
  EXPECT_TRUE(view.values().empty());  // the bar refuses a value above its maximum
}

TEST(Progress, TimeTextsCarryElapsedAndRemaining) {
  RecordingView view;
  FakeClock clock;
  ProgressBar bar(view, clock.clock());
  bar.dsp_ProgressBar(ProgressBar::kStart, 100);
  clock.advance(10);
  bar.dsp_ProgressBar(25, 0);
  ASSERT_FALSE(view.texts().empty());
  // 25 of 100 records took 10 seconds, so the other 75 need 10 * 75 / 25 = 30.
  EXPECT_EQ(u8(view.texts().back()), "経過 00:00:10　残り 00:00:30");
  clock.advance(3590);
  // Value 50 reaches mark 10, not yet set; a value on a mark already set would leave the old text
  // standing.
  bar.dsp_ProgressBar(50, 0);
  EXPECT_EQ(u8(view.texts().back()), "経過 01:00:00　残り 01:00:00");
  view.calls.clear();
  clock.advance(1);
  // The bar jumps to the total given at the start, and the text drops the remaining time.
  bar.dsp_ProgressBar(ProgressBar::kFull, 0);
  ASSERT_EQ(view.calls.size(), 3u);
  EXPECT_EQ(view.calls[0].kind, 'V');
  EXPECT_EQ(view.calls[0].number, 100);
  EXPECT_EQ(u8(view.calls[1].text), "経過時間 01:00:01");
  EXPECT_EQ(view.calls[2].kind, 'E');
  view.calls.clear();
  // The end writes the elapsed text again and returns the bar to 0 before hiding the panel; events
  // run last.
  bar.dsp_ProgressBar(ProgressBar::kEnd, 0);
  ASSERT_EQ(view.calls.size(), 4u);
  EXPECT_EQ(u8(view.calls[0].text), "経過時間 01:00:01");
  EXPECT_EQ(view.calls[1].kind, 'V');
  EXPECT_EQ(view.calls[1].number, 0);
  EXPECT_EQ(view.calls[2].kind, 'H');
  EXPECT_EQ(view.calls[3].kind, 'E');
}

TEST(Progress, ANewStartClearsTheMarks) {
  RecordingView view;
  ProgressBar bar(view);
  bar.dsp_ProgressBar(ProgressBar::kStart, 100);
  bar.dsp_ProgressBar(50, 0);
  EXPECT_TRUE(bar.mark(10));
  bar.dsp_ProgressBar(ProgressBar::kStart, 100);
  EXPECT_FALSE(bar.mark(10));
  view.calls.clear();
  // With mark 10 still set from the first run, this call would show nothing.
  bar.dsp_ProgressBar(50, 0);
  EXPECT_EQ(view.values(), std::vector<std::int64_t>{50});
}

// A label names the run's step: set once per change, it stays over starts and progress, and the
// end clears it before the panel is hidden.
TEST(Progress, ALabelStaysUntilAnotherOrTheEnd) {
  RecordingView view;
  ProgressBar bar(view);
  bar.dsp_ProgressBar(ProgressBar::kStart, 10);
  bar.set_Label(u"検索用の索引を作成しています");
  bar.set_Label(u"検索用の索引を作成しています");  // the same: not set again
  bar.dsp_ProgressBar(5);
  bar.dsp_ProgressBar(ProgressBar::kStart, 20);
  EXPECT_EQ(bar.label(), u"検索用の索引を作成しています");
  bar.set_Label(u"データを圧縮しています");
  bar.dsp_ProgressBar(ProgressBar::kEnd);
  EXPECT_EQ(bar.label(), u"");
  std::string kinds;
  std::vector<std::u16string> labels;
  for (const RecordingView::Call& c : view.calls) {
    if (c.kind == 'E') continue;
    kinds += c.kind;
    if (c.kind == 'L') labels.push_back(c.text);
  }
  // By call: start SV, label L, progress TV, second start SV without a new L, second label L, end
  // TVLH.
  EXPECT_EQ(kinds, "SVLTVSVLTVLH");
  EXPECT_EQ(labels, (std::vector<std::u16string>{u"検索用の索引を作成しています", u"データを圧縮しています", u""}));
  // A run without a label never sets one.
  RecordingView plain;
  ProgressBar other(plain);
  other.dsp_ProgressBar(ProgressBar::kStart, 10);
  other.dsp_ProgressBar(ProgressBar::kEnd);
  for (const RecordingView::Call& c : plain.calls) EXPECT_NE(c.kind, 'L');
}

}  // namespace
}  // namespace kel
