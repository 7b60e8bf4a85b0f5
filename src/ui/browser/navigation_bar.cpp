/*
 * Builds a row of four arrow buttons and reports each click as one moveRequested signal carrying
 * the button's index. The bar moves no record itself; whoever is connected does that. The icons
 * are drawn in code, and each resize shares the width out again.
 */
#include "ui/browser/navigation_bar.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace kel::ui {

namespace {

// The button picture: a triangle pointing left or right, with a bar at the far side for first and
// last.
QIcon arrow_icon(NavigationBar::Move move) {
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x20, 0x20, 0x20));
  const bool left = move == NavigationBar::First || move == NavigationBar::Previous;
  QPainterPath triangle;
  if (left) {
    triangle.moveTo(9.5, 2);
    triangle.lineTo(9.5, 10);
    triangle.lineTo(3.5, 6);
  } else {
    triangle.moveTo(2.5, 2);
    triangle.lineTo(2.5, 10);
    triangle.lineTo(8.5, 6);
  }
  triangle.closeSubpath();
  painter.drawPath(triangle);
  // The bar ends at 3.1 and the triangle's tip is at 3.5, leaving the same 0.4 gap as on the
  // right, where the tip is at 8.5 and the bar starts at 8.9.
  if (move == NavigationBar::First) painter.drawRect(QRectF(1.5, 2, 1.6, 8));
  if (move == NavigationBar::Last) painter.drawRect(QRectF(8.9, 2, 1.6, 8));
  return QIcon(pixmap);
}

}  // namespace

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Data1"));
  static const char* const names[4] = {"Data1_first", "Data1_previous", "Data1_next", "Data1_last"};
  static const char* const tips[4] = {"最初のレコード", "前のレコード", "次のレコード", "最後のレコード"};
  // The index serves as Move value, array position and signal argument, so names, tips and the
  // enum must keep the same order.
  for (int i = 0; i < 4; ++i) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(names[i]));
    b->setToolTip(QString::fromUtf8(tips[i]));
    b->setIcon(arrow_icon(static_cast<Move>(i)));
    // Holding previous or next keeps stepping; repeating first or last would only ask for the same
    // jump again.
    b->setAutoRepeat(i == Previous || i == Next);
    // A click leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::clicked, this, [this, i] { emit moveRequested(i); });
    buttons_[i] = b;
  }
}

void NavigationBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  const int h = height();
  for (int i = 0; i < 4; ++i) {
    // Taking both edges from the full width leaves no gap: a width of 50 gives edges 0, 12, 25, 37
    // and 50.
    const int left = w * i / 4;
    const int right = w * (i + 1) / 4;
    buttons_[i]->setGeometry(left, 0, right - left, h);
  }
}

}  // namespace kel::ui
