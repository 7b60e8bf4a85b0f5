#pragma once
// SSPanel2, the progress panel of long operations: the title "処理中" (Label6), the bar
// (ProgressBar1) with its scale labels (Label4 0..2: "  0", "50", "100"), the time text (Label5)
// and the button "STOP(&S)" (SSCommand9), which raises stopRequested. Beside the title, in the
// same white text, the label of the run's current step ("検索用の索引を作成しています"), empty when
// the run names none.

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kel::ui {

class ProgressPanel : public QFrame {
  Q_OBJECT
 public:
  explicit ProgressPanel(QWidget* parent = nullptr);

  // Places the children for the panel's size in twips (they keep their design geometry).
  void place_children();

  QProgressBar* bar() const { return bar_; }
  QLabel* time_label() const { return time_; }
  QLabel* step_label() const { return step_; }
  QPushButton* stop_button() const { return stop_; }

 signals:
  void stopRequested();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* title_;
  QLabel* step_;
  QFrame* inner_;
  QProgressBar* bar_;
  QLabel* scale_[3];
  QLabel* time_;
  QPushButton* stop_;
};

}  // namespace kel::ui
