#pragma once
// SSPanel4, the open-data panel: the title "データを開く", the file list File1 of the data folder's
// "*.mdb" files, and the buttons "開く(&O)" (Command1 0) and "STOP(&S)" (Command1 1).

#include <QFrame>
#include <QString>

class QLabel;
class QListWidget;
class QPushButton;

namespace kel::ui {

class OpenDataPanel : public QFrame {
  Q_OBJECT
 public:
  explicit OpenDataPanel(QWidget* parent = nullptr);

  // File1's folder: lists the "*.mdb" files (any letter case) directly in `folder`, by name.
  void set_folder(const QString& folder);
  QListWidget* file_list() const { return files_; }
  QPushButton* open_button() const { return open_; }
  QPushButton* stop_button() const { return stop_; }

  // The chosen file name (the last selected one with several selected); empty when none.
  QString chosen_file() const;

 signals:
  void openRequested();  // "開く(&O)" or a double click on a file
  void stopRequested();  // "STOP(&S)"

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place_children();

  QLabel* title_;
  QListWidget* files_;
  QPushButton* open_;
  QPushButton* stop_;
};

}  // namespace kel::ui
