#include "ui/browser/panel_progress_view.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

#include "ui/browser/progress_panel.h"

namespace kel::ui {

namespace {
// Events run at most this often; well under the 100 ms in which the window must answer.
constexpr qint64 kEventsIntervalMs = 15;
}  // namespace

void PanelProgressView::show_panel(std::int32_t total) {
  panel_->bar()->setRange(0, std::max<std::int32_t>(total, 0));
  panel_->bar()->setValue(0);
  panel_->show();
  panel_->raise();
  panel_->repaint();
  since_events_.invalidate();  // the next process_events runs at once
}

void PanelProgressView::set_bar_value(std::int32_t value) {
  // A value outside the bar's range is ignored, as the panel's controls ignore it.
  if (value < panel_->bar()->minimum() || value > panel_->bar()->maximum()) return;
  panel_->bar()->setValue(value);
}

void PanelProgressView::set_time_text(const std::u16string& text) {
  panel_->time_label()->setText(QString::fromStdU16String(text));
}

void PanelProgressView::hide_panel() {
  panel_->bar()->setValue(0);
  panel_->hide();
  panel_->set_title({});
}

void PanelProgressView::set_label(const std::u16string& text) { panel_->set_title(QString::fromStdU16String(text)); }

void PanelProgressView::process_events() {
  if (since_events_.isValid() && since_events_.elapsed() < kEventsIntervalMs) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  since_events_.restart();
}

}  // namespace kel::ui
