/*
 * Builds the panel shown during long work: a dark title strip above a grey inner frame that holds
 * the bar, its scale, the time text and the STOP button. The panel measures nothing itself; its
 * user drives the bar and the time text through the accessors, and a click on STOP only emits
 * stopRequested. Geometry is given in twips and applied by place_children at construction, at each
 * title change and at each show.
 */
#include "ui/browser/progress_panel.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "ui/browser/layout_rules.h"
#include "ui/browser/twips.h"

namespace kel::ui {

namespace {

void place(QWidget* widget, const TwipsRect& r) {
  // The position counts from the widget's own parent, so the children of inner_ are placed from
  // its corner, not from the panel's.
  widget->setGeometry(twips_to_px(widget, r.left), twips_to_px(widget, r.top), twips_to_px(widget, r.width),
                      twips_to_px(widget, r.height));
}

}  // namespace

ProgressPanel::ProgressPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("SSPanel2"));
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  setAutoFillBackground(true);
  // A dark title strip carries the white title, as on a window's caption.
  QPalette outer = palette();
  outer.setColor(QPalette::Window, QColor(0x00, 0x00, 0x80));
  setPalette(outer);

  title_ = new QLabel(QStringLiteral("処理中"), this);
  title_->setObjectName(QStringLiteral("Label6"));
  QPalette white = title_->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  title_->setPalette(white);

  inner_ = new QFrame(this);
  inner_->setObjectName(QStringLiteral("SSPanel1"));
  inner_->setFrameShape(QFrame::Panel);
  inner_->setFrameShadow(QFrame::Raised);
  inner_->setAutoFillBackground(true);
  QPalette grey = inner_->palette();
  grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  inner_->setPalette(grey);

  bar_ = new QProgressBar(inner_);
  bar_->setObjectName(QStringLiteral("ProgressBar1"));
  bar_->setRange(0, 0);
  bar_->setTextVisible(false);
  // With minimum and maximum both 0, Qt shows a moving busy bar; the range 0 to 1 gives a still,
  // empty one until a real total is set.
  bar_->setRange(0, 1);
  bar_->setValue(0);

  const QString scale_texts[3] = {QStringLiteral("  0"), QStringLiteral("50"), QStringLiteral("100")};
  for (int i = 0; i < 3; ++i) {
    scale_[i] = new QLabel(scale_texts[i], inner_);
    scale_[i]->setObjectName(QStringLiteral("Label4_%1").arg(i));
    scale_[i]->setProperty("index", i);
  }
  time_ = new QLabel(inner_);
  time_->setObjectName(QStringLiteral("Label5"));

  stop_ = new QPushButton(QStringLiteral("STOP(&S)"), inner_);
  stop_->setObjectName(QStringLiteral("SSCommand9"));
  connect(stop_, &QPushButton::clicked, this, &ProgressPanel::stopRequested);

  place_children();
  hide();
}

void ProgressPanel::set_title(const QString& text) {
  title_->setText(text.isEmpty() ? QStringLiteral("処理中") : text);
  // The label's width depends on its text, so a new title needs a new placement.
  place_children();
}

void ProgressPanel::place_children() {
  // The title "処理中" has its design width; a longer name of the run takes the whole strip.
  place(title_, {120, 120, title_->text() == QStringLiteral("処理中") ? 615 : 4575, 255});
  place(inner_, {0, 360, 4815, 1455});
  place(bar_, {240, 480, 3060, 495});
  place(scale_[0], {120, 240, 255, 255});
  place(scale_[1], {1680, 240, 255, 255});
  // The three digits of "100" get 375 twips, against 255 for the other two labels.
  place(scale_[2], {3120, 240, 255 + 120, 255});
  place(time_, {240, 1080, 3135 + 1200, 255});
  place(stop_, {3600, 510, 975, 495});
}

void ProgressPanel::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  place_children();
  // Brings the panel in front of sibling widgets that would otherwise cover it.
  raise();
}

}  // namespace kel::ui
