#pragma once
// kensaku, the editor's find panel: a navy panel with white text that the user drags about inside
// the window. It holds the search text box and the buttons; the editor carries out the searches.

#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kel::ui {

class FindPanel : public QFrame {
  Q_OBJECT
 public:
  explicit FindPanel(QWidget* parent);

  QLineEdit* textken() const { return textken_; }
  QLabel* label() const { return labelken1_; }
  QPushButton* next_button() const { return next_; }      // Commandken(1) "次を検索(&N)"
  QPushButton* top_button() const { return top_; }        // Commandken(2) "先頭を検索(&P)"
  QPushButton* cancel_button() const { return cancel_; }  // Commandken2 "キャンセル"
  QPushButton* close_button() const { return close_; }    // Commandken3 "X"

 signals:
  void findNext();
  void findFromTop();
  void cancelled();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* textken_ = nullptr;
  QLabel* labelken1_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* top_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* close_ = nullptr;
  QPoint dragOffset_;  // (0, 0): not dragging
};

}  // namespace kel::ui
