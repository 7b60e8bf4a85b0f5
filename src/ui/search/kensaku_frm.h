#pragma once
// KensakuFrm, the search window: five condition boxes with their labels in a frame, the case check
// box, the three modes and three buttons. A topmost tool window of the frame: it stays above every
// window of the program, the editor window that shows the result list included, has no task-bar
// entry and a fixed size. Its buttons hand their command to the main window
// (pendingSearchCommand: 1 search, 5 result list, 7 clear).

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

#include "search/conditions.h"

class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kel {
struct DisplayConfig;
}

namespace kel::ui {

class KensakuFrm : public QWidget {
  Q_OBJECT
 public:
  // `frame`: the window it stays above. `run_command` runs a pending command in the main window.
  KensakuFrm(QWidget* frame, std::function<void(int)> run_command);

  // The boxes take the colours of the area "検索部分".
  void apply_Colours(const DisplayConfig& display);
  // Centred over `frame` (in its screen coordinates).
  void place_Centred(const QWidget* frame);

  QLineEdit* Text1(int j) const { return text_[static_cast<std::size_t>(j)]; }
  QLabel* Label1(int j) const { return label_[static_cast<std::size_t>(j)]; }
  QCheckBox* Check1() const { return check_; }
  QRadioButton* Option1(int i) const { return option_[static_cast<std::size_t>(i)]; }
  QPushButton* SSCommand1() const { return start_; }
  QPushButton* SSCommand5() const { return list_; }
  QPushButton* SSCommand7() const { return clear_; }

  search::BoxTexts boxes() const;
  search::Mode mode() const;
  bool case_sensitive() const;
  std::int16_t pendingSearchCommand() const { return pending_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void hand_Over(std::int16_t code);
  // The button whose access key (Alt + its underlined letter) the key event is, or null.
  QPushButton* button_ForAccessKey(const QKeyEvent& key) const;

  std::function<void(int)> run_command_;
  std::int16_t pending_ = 0;
  QGroupBox* frame_box_ = nullptr;
  std::array<QLineEdit*, 5> text_{};
  std::array<QLabel*, 5> label_{};
  QCheckBox* check_ = nullptr;
  std::array<QRadioButton*, 3> option_{};
  QPushButton* start_ = nullptr;
  QPushButton* list_ = nullptr;
  QPushButton* clear_ = nullptr;
};

}  // namespace kel::ui
