#pragma once
// The attachment panel of the record view: the attachments of the current record's kept original
// (name, size, type), under the body view while the record has any, with the buttons that open
// one, save the chosen one or save all. The panel only shows the list and asks for the commands;
// the main window reads the original and runs them (ui/browser/original_command.cpp).

#include <QFrame>
#include <cstdint>
#include <vector>

#include "mime/attachments.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace kel::ui {

class AttachmentPanel : public QFrame {
  Q_OBJECT
 public:
  explicit AttachmentPanel(QWidget* parent = nullptr);

  // The attachments of record `id` (their data not needed); an empty list hides nothing by
  // itself: the main window places the panel (has_attachments).
  void set_Attachments(std::int64_t id, std::vector<mime::Attachment> attachments);
  void clear();
  std::int64_t record_id() const { return recordId_; }
  bool has_attachments() const { return !attachments_.empty(); }
  const std::vector<mime::Attachment>& attachments() const { return attachments_; }
  // The chosen row (the first when none is chosen); -1 without attachments.
  int current_index() const;

  QTreeWidget* list() const { return list_; }
  QPushButton* open_button() const { return open_; }
  QPushButton* save_button() const { return save_; }
  QPushButton* save_all_button() const { return saveAll_; }

  // Height of the panel in twips when it is shown.
  static constexpr double kHeightTwips = 1500;

  // "12.3 KB" and the like.
  static QString size_Text(std::size_t bytes);

 signals:
  void openRequested(int index);
  void saveRequested(int index);
  void saveAllRequested();

 private:
  QLabel* title_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QPushButton* open_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* saveAll_ = nullptr;
  std::int64_t recordId_ = 0;
  std::vector<mime::Attachment> attachments_;
};

}  // namespace kel::ui
