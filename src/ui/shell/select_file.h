#pragma once
// SelectFile, the data file chooser ("ファイル選択"): a small modal tool window with a drive list
// (the places of filechooser::list_Places), a folder list, the file list of "*.mdb" files and the
// disabled pattern box. The result is chosenDataFile(): the chosen file's full path, or "" when
// the window closed without a choice. A guidance tip shows for one second when the pointer enters
// the folder list or the file list.

#include <QDialog>
#include <QTimer>
#include <string>
#include <vector>

#include "filechooser/chooser_lists.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenuBar;
class QToolBar;

namespace kel::ui {

class Dialogs;

class SelectFile : public QDialog {
  Q_OBJECT
 public:
  // `data_folder`: DataHld, where the chooser opens. `roots` defaults to the user's places.
  explicit SelectFile(const std::u16string& data_folder, QWidget* parent = nullptr);
  SelectFile(const filechooser::PlaceRoots& roots, QWidget* parent);

  const std::u16string& chosenDataFile() const { return chosenDataFile_; }
  void centre_OnScreen();

  // Controls and operations, for the caller and tests.
  QComboBox* drive_list() const { return drive1_; }
  QListWidget* folder_list() const { return dir1_; }
  QListWidget* file_list() const { return file1_; }
  QLineEdit* pattern_box() const { return text2_; }
  QToolBar* toolbar() const { return toolbar_; }
  QFrame* tip_box() const { return guidanse_; }
  QLabel* tip_label() const { return guidanse2_; }
  const QTimer& tip_timer() const { return timer2_; }
  int tip_state() const { return tipState_; }
  const std::u16string& folder() const { return folder_; }

  // Points the folder list (and so the file list) at a folder; false with the drive message
  // when it cannot be read.
  bool set_Folder(const std::u16string& folder);
  // The same; a failure's message begins with `drive_text` (the drive list's text).
  bool set_Folder(const std::u16string& folder, const std::u16string& drive_text);
  // The drive list's change.
  void drive_Changed(int index);
  // "閉じる(&X)", the toolbar's "close" and a double click in the file list.
  void menu_close_Click();
  // The toolbar's "redo" (キャンセル).
  void menu_No_Click();
  // Pointer movement: over the folder list (1), the file list (2), the frame's background (0),
  // the tip itself (3).
  void pointer_Over(int where);
  // DSP_GAID2: shows the tip whose text is in the tip label, below (or above) the point.
  std::int16_t DSP_GAID2(int index, double x_twips, double y_twips);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build(const filechooser::PlaceRoots& roots);
  void fill_Drives();
  void fill_Lists();
  void show_DriveFor(const std::u16string& folder);

  filechooser::PlaceRoots roots_;
  std::vector<filechooser::Place> places_;
  std::u16string folder_;
  std::u16string chosenDataFile_;
  int tipState_ = 0;
  bool filling_ = false;

  QMenuBar* menuBar_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  QGroupBox* frame_ = nullptr;
  QComboBox* drive1_ = nullptr;
  QListWidget* dir1_ = nullptr;
  QListWidget* file1_ = nullptr;
  QLineEdit* text2_ = nullptr;
  QFrame* guidanse_ = nullptr;
  QLabel* guidanse2_ = nullptr;
  QTimer timer2_;
};

}  // namespace kel::ui
