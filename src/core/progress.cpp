/*
 * Turns the counts a running job reports into bar positions and time texts on a ProgressView. A
 * kStart call has to come first, because it sets the total, step, marks and start time that later
 * calls use. Progress calls are thinned out by the marks, but events are processed even when
 * nothing is redrawn.
 */
#include "core/progress.h"

#include <cmath>

namespace kel {

std::atomic<std::int16_t> stopFlag{0};

// Compares twice the remainder with b to stay in integers: 50 / 20 is a tie at 2, which is even
// and stays, while 30 / 20 is a tie at 1 and becomes 2.
std::int64_t divide_HalfEven(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  const std::int64_t r2 = 2 * (a % b);
  if (r2 > b || (r2 == b && (q % 2) != 0)) ++q;
  return q;
}

std::u16string format_Elapsed(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const std::int64_t h = seconds / 3600;
  const int m = static_cast<int>(seconds / 60 % 60);
  const int s = static_cast<int>(seconds % 60);
  std::string hh = std::to_string(h);
  if (hh.size() < 2) hh.insert(0, 1, '0');
  std::u16string out(hh.begin(), hh.end());
  out += u':';
  out += static_cast<char16_t>(u'0' + m / 10);
  out += static_cast<char16_t>(u'0' + m % 10);
  out += u':';
  out += static_cast<char16_t>(u'0' + s / 10);
  out += static_cast<char16_t>(u'0' + s % 10);
  return out;
}

ProgressBar::ProgressBar(ProgressView& view, Clock clock) : view_(view), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

// Returns whole seconds for display and leaves the unrounded time in `exact` for the
// remaining-time estimate.
std::int64_t ProgressBar::elapsed_seconds_exact(double* exact) const {
  const double seconds = std::chrono::duration<double>(clock_() - start_).count();
  *exact = seconds < 0 ? 0 : seconds;
  return static_cast<std::int64_t>(std::llround(*exact));
}

void ProgressBar::dsp_ProgressBar(std::int32_t sw, std::int32_t leng) {
  double exact = 0;
  if (sw == kStart) {
    total_ = leng < 0 ? 0 : leng;
    // A total of 10 or less gives step 0, which also keeps the division by step_ below from
    // running.
    step_ = static_cast<std::int32_t>(divide_HalfEven(total_, kSteps));
    marks_.fill(false);
    view_.show_panel(total_);
    view_.set_bar_value(0);
    start_ = clock_();
  } else if (sw > 0) {
    bool show = true;
    if (step_ > 0) {
      const std::int64_t index = divide_HalfEven(sw, step_);
      // The bounds protect marks_: with total 50 the step is 2, so sw = 42 gives index 21, past
      // the last mark.
      if (index >= 0 && index <= kSteps) {
        if (marks_[static_cast<std::size_t>(index)]) {
          show = false;
        } else {
          marks_[static_cast<std::size_t>(index)] = true;
        }
      }
    }
    if (show) {
      const std::int64_t elapsed = elapsed_seconds_exact(&exact);
      // After 10 s at 25 of 100 this gives 10 * (4 - 1) = 30 s; once sw passes the total it turns
      // negative and is shown as zero.
      const double remaining = exact * (static_cast<double>(total_) / sw - 1.0);
      std::u16string text = u"経過 ";
      text += format_Elapsed(elapsed);
      text += u"　残り ";
      text += format_Elapsed(std::llround(remaining));
      view_.set_time_text(text);
      // A value above the bar's maximum is refused by the bar and the call goes on.
      if (sw <= total_) view_.set_bar_value(sw);
    }
  } else if (sw == kFull) {
    view_.set_bar_value(total_);
    view_.set_time_text(u"経過時間 " + format_Elapsed(elapsed_seconds_exact(&exact)));
  } else if (sw == kEnd) {
    view_.set_time_text(u"経過時間 " + format_Elapsed(elapsed_seconds_exact(&exact)));
    view_.set_bar_value(0);
    view_.hide_panel();
  }
  view_.process_events();
}

void ProgressBar::show_Label(const std::u16string& text) {
  view_.set_label(text);
  view_.process_events();
}

void ProgressBar::show_Waiting(const std::u16string& text) {
  view_.set_time_text(text);
  view_.process_events();
}

}  // namespace kel
