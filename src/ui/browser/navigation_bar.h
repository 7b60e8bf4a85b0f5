#pragma once
// Data1, the navigation control: four buttons (first, previous, next, last) that move the view.

#include <QWidget>

class QToolButton;

namespace kel::ui {

class NavigationBar : public QWidget {
  Q_OBJECT
 public:
  enum Move { First, Previous, Next, Last };

  explicit NavigationBar(QWidget* parent = nullptr);
  QToolButton* button(Move move) const { return buttons_[move]; }

 signals:
  void moveRequested(int move);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* buttons_[4];
};

}  // namespace kel::ui
