#pragma once
// SSPanel2, the progress panel of long operations: the title "処理中" (Label6), the bar
// (ProgressBar1) with its scale labels (Label4 0..2: "  0", "50", "100"), the time text (Label5)
// and the button "STOP(&S)" (SSCommand9), which raises stopRequested.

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
  QPushButton* stop_button() const { return stop_; }
  QLabel* title_label() const { return title_; }
  // Names the run in the title strip (empty: "処理中" again).
  void set_title(const QString& text);

 signals:
  void stopRequested();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* title_;
  QFrame* inner_;
  QProgressBar* bar_;
  QLabel* scale_[3];
  QLabel* time_;
  QPushButton* stop_;
};

}  // namespace kel::ui
