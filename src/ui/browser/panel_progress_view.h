#pragma once
// The progress protocol's view on the browser's progress panel. Pending events run at most every
// few milliseconds, so that a fast loop is not slowed down by them while the window still repaints
// and sees STOP many times a second.

#include <QElapsedTimer>

#include "core/progress.h"

namespace kel::ui {

class ProgressPanel;

class PanelProgressView final : public ProgressView {
 public:
  explicit PanelProgressView(ProgressPanel* panel) : panel_(panel) { since_events_.start(); }

  void show_panel(std::int32_t total) override;
  void set_bar_value(std::int32_t value) override;
  void set_time_text(const std::u16string& text) override;
  void hide_panel() override;
  void set_label(const std::u16string& text) override;
  void process_events() override;

 private:
  ProgressPanel* panel_;
  QElapsedTimer since_events_;
};

}  // namespace kel::ui
