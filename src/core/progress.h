#pragma once
// The progress protocol of every long operation: dsp_ProgressBar(sw, leng) and stopFlag.
//
// ProgressBar keeps the state between calls (start time, total, step, the 21 marks) and drives a
// ProgressView, which the front end implements: the desktop program with its progress panel
// (a bar with the scale "0 50 100", the time text under it and the STOP button), the command-line
// tool with a bar on standard error. Every call ends by letting pending events run through the
// view's process_events; that is where a STOP press is seen (it sets stopFlag).
//
//   sw = -3        start: total = leng, step = total / 20 rounded half to even, marks cleared,
//                  bar 0..total at 0, panel shown, start time = now
//   sw > 0         progress: mark index = sw / step rounded the same way; when that mark is
//                  already set nothing is shown (about 20 updates a run); otherwise the mark is
//                  set, the time text becomes "経過 hh:nn:ss　残り hh:nn:ss" (remaining = elapsed
//                  * (total / sw - 1)) and the bar value sw. With step 0 or a mark index outside
//                  0..20 every call updates.
//   sw = -4        full: bar value = total, time text "経過時間 hh:nn:ss"
//   sw = -2        end: time text "経過時間 hh:nn:ss", bar value 0, panel hidden
//   anything else  nothing but letting events through
//
// Elapsed times come from a monotonic clock, so a run that passes midnight (or a clock change)
// shows true durations; hours have two digits and grow beyond 99 only for runs of days.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace kel {

// The program-wide stop request: set to 1 by the STOP button (and by the answer No to an import
// failure report, or an interrupt of the command-line tool); runs that test it clear it when they
// start.
extern std::atomic<std::int16_t> stopFlag;

// What a front end shows. Calls come only from ProgressBar, on the thread that runs the work.
class ProgressView {
 public:
  virtual ~ProgressView() = default;
  // The panel becomes visible with a bar from 0 to `total` at 0; the time text keeps its last
  // content until the next set_time_text.
  virtual void show_panel(std::int32_t total) = 0;
  virtual void set_bar_value(std::int32_t value) = 0;
  virtual void set_time_text(const std::u16string& text) = 0;
  virtual void hide_panel() = 0;
  // Says what the run is doing, above the bar (empty: the panel's own title again).
  virtual void set_label(const std::u16string& /*text*/) {}
  // Lets pending window events run (repaint, the STOP button). Called at the end of every call.
  virtual void process_events() {}
};

// A view that shows nothing (runs without a person watching).
class NullProgressView final : public ProgressView {
 public:
  void show_panel(std::int32_t) override {}
  void set_bar_value(std::int32_t) override {}
  void set_time_text(const std::u16string&) override {}
  void hide_panel() override {}
};

// a / b rounded to the nearest integer, halves to the even one (a >= 0, b > 0).
std::int64_t divide_HalfEven(std::int64_t a, std::int64_t b);

// "hh:nn:ss" of a number of seconds (negative counts as 0).
std::u16string format_Elapsed(std::int64_t seconds);

class ProgressBar {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::int32_t kStart = -3;
  static constexpr std::int32_t kFull = -4;
  static constexpr std::int32_t kEnd = -2;
  static constexpr int kSteps = 20;

  // `clock` replaces the monotonic clock (tests).
  explicit ProgressBar(ProgressView& view, Clock clock = {});

  void dsp_ProgressBar(std::int32_t sw, std::int32_t leng = 0);

  // Shows `text` in place of the time text while the run waits (for a data file another program
  // holds locked) and lets pending events run, so that STOP is seen.
  void show_Waiting(const std::u16string& text);

  // Names the run that the panel shows (empty: the panel's own title); lets pending events run.
  void show_Label(const std::u16string& text);

  std::int32_t total() const { return total_; }
  std::int32_t step() const { return step_; }
  bool mark(int index) const { return marks_[static_cast<std::size_t>(index)]; }

 private:
  std::int64_t elapsed_seconds_exact(double* exact) const;

  ProgressView& view_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_{};
  std::int32_t total_ = 0;
  std::int32_t step_ = 0;
  std::array<bool, kSteps + 1> marks_{};
};

}  // namespace kel
