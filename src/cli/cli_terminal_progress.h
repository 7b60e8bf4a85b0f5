#pragma once
// The progress panel on a terminal, for the commands that run long.

#include <cstdio>
#include <string>

#include "core/progress.h"
#include "jcode/utf8.h"

namespace kel::cli {

// The progress panel as one line on a terminal: a bar of 20 marks, the count and the time text.
class TerminalProgress final : public ProgressView {
 public:
  explicit TerminalProgress(bool enabled) : enabled_(enabled) {}

  void show_panel(std::int32_t total) override {
    total_ = total;
    value_ = 0;
    visible_ = true;
  }
  void set_bar_value(std::int32_t value) override {
    value_ = value;
    draw();
  }
  void set_time_text(const std::u16string& text) override {
    text_ = utf8::from_utf16(text);
    draw();
  }
  void set_label(const std::u16string& text) override {
    label_ = utf8::from_utf16(text);
    draw();
  }
  void hide_panel() override {
    if (enabled_ && visible_) {
      std::fputc('\n', stderr);
      std::fflush(stderr);
    }
    visible_ = false;
  }

 private:
  void draw() {
    if (!enabled_ || !visible_) return;
    const int filled = total_ > 0 ? static_cast<int>(20LL * value_ / total_) : 0;
    std::string bar(static_cast<std::size_t>(filled < 0 ? 0 : filled > 20 ? 20 : filled), '#');
    bar.resize(20, '.');
    std::fprintf(stderr, "\r\033[K%s%s[%s] %d/%d  %s", label_.c_str(), label_.empty() ? "" : "  ", bar.c_str(), value_,
                 total_, text_.c_str());
    std::fflush(stderr);
  }

  bool enabled_;
  bool visible_ = false;
  std::int32_t total_ = 0;
  std::int32_t value_ = 0;
  std::string text_;
  std::string label_;
};

}  // namespace kel::cli
