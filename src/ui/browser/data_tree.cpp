/*
 * Reports mouse events on the tree, its viewport and its scroll bars as signals, and lets a
 * receiver claim a press before the tree acts on it. eventFilter() sees these events first and
 * swallows what follows a claimed press, up to its release. Events that pass reach
 * mousePressEvent() and mouseReleaseEvent(), which pair them into nodeClicked().
 */
#include "ui/browser/data_tree.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

#include "ui/browser/twips.h"

namespace kel::ui {

DataTree::DataTree(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("TreeView1"));
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  setContextMenuPolicy(Qt::NoContextMenu);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setExpandsOnDoubleClick(false);
  installEventFilter(this);
  viewport()->installEventFilter(this);
  // The bars take their own mouse events, so without these filters a press on them would go
  // unreported.
  verticalScrollBar()->installEventFilter(this);
  horizontalScrollBar()->installEventFilter(this);
}

bool DataTree::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
      type != QEvent::MouseButtonDblClick) {
    return QTreeWidget::eventFilter(watched, event);
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint in_tree =
      widget == this ? mouse->position().toPoint() : widget->mapTo(this, mouse->position().toPoint());
  const double x = px_to_twips(this, in_tree.x());
  const bool on_nodes = widget == viewport();

  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      // The receiver must call set_press_taken() during the emit, so its connection has to be
      // direct; a queued one would answer too late.
      press_taken_ = false;
      emit mousePressed(x, mouse->button());
      swallowing_ = press_taken_;
      if (swallowing_ || !on_nodes) pressed_node_ = nullptr;
      return swallowing_;
    }
    case QEvent::MouseMove:
      emit mouseMoved(x);
      return swallowing_;
    case QEvent::MouseButtonRelease: {
      emit mouseReleased(x);
      // Kept before the reset, so the release ending a claimed press is swallowed too.
      const bool swallowed = swallowing_;
      swallowing_ = false;
      return swallowed;
    }
    default:
      break;
  }
  return QTreeWidget::eventFilter(watched, event);
}

void DataTree::mousePressEvent(QMouseEvent* event) {
  QTreeWidget::mousePressEvent(event);
  pressed_node_ = itemAt(event->position().toPoint());
  pressed_button_ = event->button();
}

void DataTree::mouseReleaseEvent(QMouseEvent* event) {
  QTreeWidget::mouseReleaseEvent(event);
  QTreeWidgetItem* node = itemAt(event->position().toPoint());
  QTreeWidgetItem* pressed = pressed_node_;
  // Cleared before the emit, so each press yields at most one click.
  pressed_node_ = nullptr;
  // After the tree's own handling, so that the node is selected when the click runs.
  if (node != nullptr && node == pressed && event->button() == pressed_button_) emit nodeClicked(node, pressed_button_);
}

}  // namespace kel::ui
