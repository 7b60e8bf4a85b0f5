/*
 * Lists attachments in a three-column tree beside a column of buttons, and turns clicks into
 * signals that carry a row index. set_Attachments keeps the vector and adds one row per element in
 * the same order, so a row's index is also the index into attachments(). The handlers emit no
 * request while the list is empty, and opening or saving is left to whoever receives the signals.
 */
#include "ui/browser/attachment_panel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kel::ui {

AttachmentPanel::AttachmentPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("AttachmentPanel"));
  setFrameShape(QFrame::StyledPanel);

  title_ = new QLabel(QStringLiteral("添付ファイル"), this);
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("AttachmentList"));
  list_->setColumnCount(3);
  list_->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("サイズ"), QStringLiteral("種類")});
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->header()->setStretchLastSection(false);
  list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  list_->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  open_ = new QPushButton(QStringLiteral("開く(&P)"), this);
  open_->setObjectName(QStringLiteral("AttachmentOpen"));
  save_ = new QPushButton(QStringLiteral("保存(&S)..."), this);
  save_->setObjectName(QStringLiteral("AttachmentSave"));
  saveAll_ = new QPushButton(QStringLiteral("すべて保存(&A)..."), this);
  saveAll_->setObjectName(QStringLiteral("AttachmentSaveAll"));

  auto* buttons = new QVBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addWidget(title_);
  buttons->addWidget(open_);
  buttons->addWidget(save_);
  buttons->addWidget(saveAll_);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);

  connect(open_, &QPushButton::clicked, this, [this] {
    if (const int i = current_index(); i >= 0) emit openRequested(i);
  });
  connect(save_, &QPushButton::clicked, this, [this] {
    if (const int i = current_index(); i >= 0) emit saveRequested(i);
  });
  connect(saveAll_, &QPushButton::clicked, this, [this] {
    if (has_attachments()) emit saveAllRequested();
  });
  // Activating a row sends that row's own index, without going through current_index().
  connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    if (item != nullptr) emit openRequested(list_->indexOfTopLevelItem(item));
  });
}

// Units step by 1024 with one decimal from KB up: 1023 gives "1023 B", 1536 gives "1.5 KB". The
// unit is chosen before rounding, so 1048575 gives "1024.0 KB".
QString AttachmentPanel::size_Text(std::size_t bytes) {
  if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
  if (bytes < 1024 * 1024) return QStringLiteral("%1 KB").arg(static_cast<double>(bytes) / 1024.0, 0, 'f', 1);
  return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

// Replaces the record id, the vector and the rows together. Sorting or filtering the rows alone
// would break the match between row and vector index that the signals rely on.
void AttachmentPanel::set_Attachments(std::int64_t id, std::vector<mime::Attachment> attachments) {
  recordId_ = id;
  attachments_ = std::move(attachments);
  list_->clear();
  for (const mime::Attachment& a : attachments_) {
    const QString name = a.name.empty() ? QStringLiteral("（名前なし）") : QString::fromStdU16String(a.name);
    auto* item = new QTreeWidgetItem(list_, {name, size_Text(a.size), QString::fromStdString(a.mime_type)});
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setToolTip(0, name);
  }
  // The first row becomes current, so the open and save buttons have a visible target at once.
  if (!attachments_.empty()) list_->setCurrentItem(list_->topLevelItem(0));
  title_->setText(QStringLiteral("添付ファイル %1 個").arg(attachments_.size()));
}

void AttachmentPanel::clear() { set_Attachments(0, {}); }

// With no current item the lookup gives -1, which becomes row 0 here; -1 is returned only for an
// empty list.
int AttachmentPanel::current_index() const {
  if (attachments_.empty()) return -1;
  const int i = list_->indexOfTopLevelItem(list_->currentItem());
  return i >= 0 ? i : 0;
}

}  // namespace kel::ui
