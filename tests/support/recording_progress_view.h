#pragma once
// A progress view that records every call of the progress protocol, for the tests of every long run.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/progress.h"

namespace kel::testing {

// Records every call of the progress protocol.
class RecordingView : public ProgressView {
 public:
  struct Call {
    char kind;  // 'S' show, 'V' value, 'T' text, 'L' label, 'H' hide, 'E' events
    std::int64_t number = 0;
    std::u16string text;
  };
  std::vector<Call> calls;
  std::function<void()> on_events;

  void show_panel(std::int32_t total) override { calls.push_back({'S', total, {}}); }
  void set_bar_value(std::int32_t value) override { calls.push_back({'V', value, {}}); }
  void set_time_text(const std::u16string& text) override { calls.push_back({'T', 0, text}); }
  void set_label(const std::u16string& text) override { calls.push_back({'L', 0, text}); }
  void hide_panel() override { calls.push_back({'H', 0, {}}); }
  void process_events() override {
    calls.push_back({'E', 0, {}});
    if (on_events) on_events();
  }

  std::vector<std::int64_t> values() const {
    std::vector<std::int64_t> v;
    for (const Call& c : calls)
      if (c.kind == 'V') v.push_back(c.number);
    return v;
  }
  std::vector<std::u16string> texts() const {
    std::vector<std::u16string> v;
    for (const Call& c : calls)
      if (c.kind == 'T') v.push_back(c.text);
    return v;
  }
};

}  // namespace kel::testing
