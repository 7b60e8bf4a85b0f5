/*
 * Lays out the search box and its buttons at fixed twip positions and turns clicks and Return into
 * signals. A press on the panel stores the grab point in dragOffset_, moves shift the panel by it,
 * and a release clears it. An event filter on the text box and its label steps in before those
 * widgets handle focus and clicks themselves.
 */
#include "ui/editor/find_panel.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "ui/browser/twips.h"

namespace kel::ui {

FindPanel::FindPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("kensaku"));
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  setAutoFillBackground(true);
  QPalette navy = palette();
  navy.setColor(QPalette::Window, QColor(0x00, 0x00, 0x80));  // &H00800000&
  navy.setColor(QPalette::WindowText, Qt::white);
  setPalette(navy);
  setCursor(Qt::SizeAllCursor);
  // Twips are 1/1440 inch: at 96 dpi 15 of them make a pixel, so the panel's 5895 by 1935 becomes
  // 393 by 129.
  auto px = [this](int twips) { return twips_to_px(this, twips); };
  resize(px(5895), px(1935));

  auto* title = new QLabel(QStringLiteral("検索"), this);
  title->setGeometry(px(120), px(60), px(1500), px(300));
  close_ = new QPushButton(QStringLiteral("X"), this);
  close_->setObjectName(QStringLiteral("Commandken3"));
  close_->setGeometry(px(5895 - 420), px(60), px(330), px(300));
  labelken1_ = new QLabel(QStringLiteral("検索(&S)："), this);
  labelken1_->setObjectName(QStringLiteral("Labelken1"));
  labelken1_->setGeometry(px(120), px(600), px(1100), px(330));
  textken_ = new QLineEdit(this);
  textken_->setObjectName(QStringLiteral("textken"));
  textken_->setGeometry(px(1250), px(570), px(4450), px(380));
  // The buddy makes Alt+S move the focus to the text box; a mouse click on the label needs the
  // event filter.
  labelken1_->setBuddy(textken_);
  top_ = new QPushButton(QStringLiteral("先頭を検索(&P)"), this);
  top_->setObjectName(QStringLiteral("Commandken_2"));
  top_->setGeometry(px(240), px(1260), px(1800), px(450));
  next_ = new QPushButton(QStringLiteral("次を検索(&N)"), this);
  next_->setObjectName(QStringLiteral("Commandken_1"));
  next_->setGeometry(px(2100), px(1260), px(1800), px(450));
  next_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("キャンセル"), this);
  cancel_->setObjectName(QStringLiteral("Commandken2"));
  cancel_->setGeometry(px(3960), px(1260), px(1700), px(450));
  // Children inherit the panel's move cursor, so the controls that cannot be used for dragging get
  // the arrow back.
  for (QWidget* w : std::initializer_list<QWidget*>{close_, textken_, top_, next_, cancel_})
    w->setCursor(Qt::ArrowCursor);

  connect(next_, &QPushButton::clicked, this, &FindPanel::findNext);
  connect(top_, &QPushButton::clicked, this, &FindPanel::findFromTop);
  connect(textken_, &QLineEdit::returnPressed, this, &FindPanel::findNext);
  // Cancel tells listeners before the panel hides; the X button below hides it without that
  // signal.
  connect(cancel_, &QPushButton::clicked, this, [this] {
    emit cancelled();
    hide();
  });
  connect(close_, &QPushButton::clicked, this, &QWidget::hide);
  textken_->installEventFilter(this);
  labelken1_->installEventFilter(this);
}

bool FindPanel::eventFilter(QObject* watched, QEvent* event) {
  // Selecting waits for the next event loop pass, because a click that brings the focus still has
  // to place the cursor and would drop the selection.
  if (watched == textken_ && event->type() == QEvent::FocusIn) {
    // The whole search text is selected, so that typing replaces it.
    QTimer::singleShot(0, textken_, [this] { textken_->selectAll(); });
  } else if (watched == labelken1_ && event->type() == QEvent::MouseButtonPress) {
    textken_->setFocus(Qt::MouseFocusReason);
    // Consuming the press keeps it from reaching the panel, where it would start a drag.
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

void FindPanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragOffset_ = event->position().toPoint();
  QFrame::mousePressEvent(event);
}

void FindPanel::mouseMoveEvent(QMouseEvent* event) {
  if ((event->buttons() & Qt::LeftButton) && !dragOffset_.isNull() && parentWidget() != nullptr) {
    // The panel follows the pointer and stays inside the window.
    QPoint to = pos() + event->position().toPoint() - dragOffset_;
    // In a window 600 wide a panel 393 wide may have x from 0 to 207. In a smaller window max()
    // holds the upper limit at 0, as std::clamp needs limits in order.
    const QSize room = parentWidget()->size() - size();
    to.setX(std::clamp(to.x(), 0, std::max(0, room.width())));
    to.setY(std::clamp(to.y(), 0, std::max(0, room.height())));
    move(to);
  }
  QFrame::mouseMoveEvent(event);
}

void FindPanel::mouseReleaseEvent(QMouseEvent* event) {
  dragOffset_ = QPoint();
  QFrame::mouseReleaseEvent(event);
}

}  // namespace kel::ui
