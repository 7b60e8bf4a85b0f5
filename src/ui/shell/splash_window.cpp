/*
 * Builds a raised grey panel in code and closes it by a timer. The constructor lays everything out
 * but leaves the timer stopped; showEvent starts it, its timeout calls close(), and closing
 * deletes the window. show_Splash ties this together: create, centre, show.
 */
#include "ui/shell/splash_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/shell/window_place.h"

#ifndef KEL_VERSION
// Used when the build defines no version; it must be a string literal because QStringLiteral takes
// nothing else.
#define KEL_VERSION "0"
#endif

namespace kel::ui {

QString SplashWindow::version_text() { return QStringLiteral("Version %1").arg(QStringLiteral(KEL_VERSION)); }

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmSplash"));
  // The window must therefore be made with new, and pointers to it go stale once it has closed.
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);
  QPalette grey = palette();
  grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  grey.setColor(QPalette::WindowText, Qt::black);
  setPalette(grey);

  auto* outer = new QFrame(this);  // SSPanel1
  outer->setObjectName(QStringLiteral("SSPanel1"));
  outer->setFrameShape(QFrame::Panel);
  outer->setFrameShadow(QFrame::Raised);
  auto* icon = new QLabel(outer);
  icon->setObjectName(QStringLiteral("splashIcon"));
  // Its own 64-pixel picture (an icon is never drawn larger than its largest picture).
  QPixmap picture(QStringLiteral(":/icons/ver@4x.png"));
  picture.setDevicePixelRatio(1.0);  // the "@4x" name alone would make it a 16-pixel picture
  icon->setPixmap(picture);
  auto* name = new QLabel(QStringLiteral("KelKel ｆｏｒ Ｌｉｎｕｘ"), outer);
  name->setObjectName(QStringLiteral("splashName"));
  QFont big = name->font();
  big.setPointSize(18);
  big.setBold(true);
  name->setFont(big);
  auto* version = new QLabel(version_text(), outer);
  version->setObjectName(QStringLiteral("splashVersion"));
  auto* what = new QLabel(QStringLiteral("日本語電子メールのアーカイブ"), outer);

  auto* texts = new QVBoxLayout;
  texts->addWidget(name);
  texts->addWidget(version);
  texts->addWidget(what);
  auto* row = new QHBoxLayout(outer);
  row->setContentsMargins(24, 20, 32, 20);
  row->setSpacing(20);
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addLayout(texts);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(0, 0, 0, 0);
  main->addWidget(outer);
  // The size must be settled here, since show_Splash centres the window before showing it.
  adjustSize();

  timer_ = new QTimer(this);  // Timer1
  timer_->setObjectName(QStringLiteral("Timer1"));
  timer_->setSingleShot(true);
  timer_->setInterval(kShowMs);
  connect(timer_, &QTimer::timeout, this, &QWidget::close);
}

// Another show while the timer runs does not extend it: shown at 0 and again at 1500 ms, the
// window still closes at 2000.
void SplashWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!timer_->isActive()) timer_->start();
}

// The parent is the browser's top-level window, or none when `browser` is null.
SplashWindow* show_Splash(QWidget* browser) {
  auto* splash = new SplashWindow(browser != nullptr ? browser->window() : nullptr);
  place_Centred(splash, browser);
  splash->show();
  return splash;
}

}  // namespace kel::ui
