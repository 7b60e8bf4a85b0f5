#pragma once
// cnv, the code conversion window: a text pasted into box 0 is converted five ways at once
// (JIS runs, JIS text, Shift JIS to JIS, encoded word, decoding encoded words) into boxes 1-5.
// Modeless; it reads and writes no data file.

#include <QWidget>
#include <array>

#include "app/display_config.h"

class QAction;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;

namespace kel::ui {

class ControlPictureBox;

class CnvWindow : public QWidget {
  Q_OBJECT
 public:
  explicit CnvWindow(const DisplayConfig& display, QWidget* parent = nullptr);

  // Box 0 is the input; 1-5 the results. Box 3 shows control characters as pictures.
  QPlainTextEdit* box(int i) const { return boxes_[i]; }
  // The plain text of a box: box 0 as typed, boxes 1-5 the exact result of their conversion with
  // CR LF pairs as LF.
  QString box_text(int i) const;
  QPushButton* start_button() const { return command1_; }
  QAction* action(const QString& name) const;
  QMenuBar* menu_bar() const { return menuBar_; }

  // One conversion (0-4) from box 0 into box index + 1; all five in order.
  void convert(int index);
  void Command1_Click();

  // Colours of the areas "コード入力" (box 0) and "コード表示" (boxes 1-5).
  void apply_Colours();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const DisplayConfig& display_;
  QMenuBar* menuBar_ = nullptr;
  QPushButton* command1_ = nullptr;
  std::array<QPlainTextEdit*, 6> boxes_{};
  ControlPictureBox* box3_ = nullptr;
  std::array<QString, 6> results_;  // exact results of boxes 1-5 (a lone CR included)
};

// The command ｺｰﾄﾞ変換: the window centred over `frame` (left and top at least 0), modeless.
void show_CnvWindow(CnvWindow* window, QWidget* frame);

}  // namespace kel::ui
