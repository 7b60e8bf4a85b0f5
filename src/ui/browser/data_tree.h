#pragma once
// TreeView1, the data-file tree: a root node (the data folder) and one child per data file. It
// reports its mouse events with the pointer's x measured in twips from the tree's left edge
// (the splitter at its right edge is driven by them) and a click on a node.

#include <QTreeWidget>

namespace kel::ui {

class DataTree : public QTreeWidget {
  Q_OBJECT
 public:
  explicit DataTree(QWidget* parent = nullptr);

  // When set, a press is swallowed (the splitter took it) instead of reaching the nodes.
  void set_press_taken(bool taken) { press_taken_ = taken; }

 signals:
  void mousePressed(double x_twips, Qt::MouseButton button);
  void mouseMoved(double x_twips);
  void mouseReleased(double x_twips);
  // A press and release of any button over the same node.
  void nodeClicked(QTreeWidgetItem* node, Qt::MouseButton button);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool press_taken_ = false;
  bool swallowing_ = false;
  QTreeWidgetItem* pressed_node_ = nullptr;
  Qt::MouseButton pressed_button_ = Qt::NoButton;
};

}  // namespace kel::ui
