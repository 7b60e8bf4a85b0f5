#pragma once
// optionset, the options window ("オプション"): four tabs (フォルダ, 結果表示, 色, その他) over the
// folder settings and the display configuration, and the buttons "設定(&O)" and "中止(C)". The
// window's values live in its controls until "設定(&O)" stores them (options::store_Options);
// the "初期値" buttons write the initial values into DisplayConfig at once. Closing by the title
// bar discards the values without a check.

#include <QDialog>
#include <array>
#include <functional>

#include "options/option_values.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace kel::ui {

class Dialogs;

class OptionSet : public QDialog {
  Q_OBJECT
 public:
  OptionSet(AppSettings& settings, DisplayConfig& display, Dialogs& dialogs, QWidget* parent = nullptr);

  // Centred over the frame: left = frame left + (frame width - width) / 2, the same for top.
  void centre_Over(const QRect& frame);

  // What "中止(C)" does when the user declines to store unusable folders: the program ends at
  // once without saving anything. Tests replace it.
  static std::function<void()>& end_program();

  // Controls and operations, for tests.
  QTabWidget* tabs() const { return tabs_; }
  QLineEdit* folder_box(int i) const { return i == 9 ? text1_9_ : text1_[static_cast<std::size_t>(i)]; }
  QLabel* field_name(int i) const { return label2_[static_cast<std::size_t>(i)]; }
  QLineEdit* field_label(int i) const { return text2_[static_cast<std::size_t>(i)]; }  // 7: separator
  QCheckBox* show_label(int i) const { return check1_[static_cast<std::size_t>(i)]; }
  QCheckBox* show_value(int i) const { return check2_[static_cast<std::size_t>(i)]; }
  QLineEdit* order_box(int i) const { return text3_[static_cast<std::size_t>(i)]; }
  QLabel* area_name(int i) const { return label4_[static_cast<std::size_t>(i)]; }
  QFrame* swatch(int k) const { return picture1_[static_cast<std::size_t>(k)]; }
  std::uint32_t swatch_colour(int k) const { return values_.colours[static_cast<std::size_t>(k)]; }
  QLineEdit* number_box(int i) const { return text4_[static_cast<std::size_t>(i)]; }
  QCheckBox* keep_originals_box() const { return keep_originals_; }
  QToolButton* spin_button(int i, bool up) const;
  QPushButton* command2(int k) const { return command2_[static_cast<std::size_t>(k)]; }
  QPushButton* defaults_button(int tab) const { return command5_[static_cast<std::size_t>(tab)]; }
  QPushButton* browse_button(int i) const { return command1_[static_cast<std::size_t>(i)]; }
  QPushButton* colour_button(int k) const { return command4_[static_cast<std::size_t>(k)]; }

  void set_koumoku();
  void set_col();
  void set_suu();
  void Command2_Click(int k);    // 0 "設定(&O)", 1 "中止(C)"
  void Command5_Click(int tab);  // "初期値" of tab 2 (0), 3 (1) or 4 (2)
  void Command4_Click(int k);    // "色の設定" of swatch k
  void Command1_Click(int i);    // "参照" of folder box i
  void spin(int i, int delta);

 private:
  QWidget* make_FolderTab();
  QWidget* make_FieldTab();
  QWidget* make_ColourTab();
  QWidget* make_NumberTab();
  void read_Controls();
  void show_Swatch(int k);

  AppSettings& settings_;
  DisplayConfig& display_;
  Dialogs& dialogs_;
  options::OptionValues values_;

  QTabWidget* tabs_ = nullptr;
  QLineEdit* text1_9_ = nullptr;
  std::array<QLineEdit*, 2> text1_{};
  std::array<QLabel*, 2> label1_{};
  std::array<QPushButton*, 2> command1_{};
  std::array<QLabel*, options::kShownFieldRows> label2_{};
  std::array<QLineEdit*, options::kShownFieldRows + 1> text2_{};
  std::array<QCheckBox*, options::kShownFieldRows> check1_{};
  std::array<QCheckBox*, options::kShownFieldRows> check2_{};
  std::array<QLineEdit*, options::kShownFieldRows> text3_{};
  std::array<QLabel*, kAreaCount> label4_{};
  std::array<QFrame*, 2 * kAreaCount> picture1_{};
  std::array<QPushButton*, 2 * kAreaCount> command4_{};
  std::array<QLineEdit*, 2> text4_{};
  QCheckBox* keep_originals_ = nullptr;  // "元のメールを保存する"
  std::array<std::array<QToolButton*, 2>, 2> spin1_{};
  std::array<QPushButton*, 3> command5_{};
  std::array<QPushButton*, 2> command2_{};
};

}  // namespace kel::ui
