/*
 * Shows the *.mdb files of one folder in a list and turns the user's clicks into two signals
 * without arguments. set_folder fills the list and selects its first row, the user may change the
 * selection, and chosen_file reads it back when asked. The panel opens nothing itself and doesn't
 * keep the folder, so chosen_file gives a bare file name without a path. The children have no
 * layout object; each resize places them by hand.
 */
#include "ui/browser/open_data_panel.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "ui/browser/twips.h"

namespace kel::ui {

OpenDataPanel::OpenDataPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("SSPanel4"));
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  setAutoFillBackground(true);
  QPalette grey = palette();
  grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  setPalette(grey);

  title_ = new QLabel(QStringLiteral("データを開く"), this);
  title_->setObjectName(QStringLiteral("Label_open_title"));
  title_->setAutoFillBackground(true);
  title_->setIndent(6);
  QPalette caption = title_->palette();
  caption.setColor(QPalette::Window, QColor(0x00, 0x00, 0x80));
  caption.setColor(QPalette::WindowText, Qt::white);
  title_->setPalette(caption);

  files_ = new QListWidget(this);
  files_->setObjectName(QStringLiteral("File1"));
  files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The clicked item is dropped: chosen_file goes by the selection, not by the item that was
  // double-clicked.
  connect(files_, &QListWidget::itemDoubleClicked, this, [this] { emit openRequested(); });

  open_ = new QPushButton(QStringLiteral("開く(&O)"), this);
  open_->setObjectName(QStringLiteral("Command1_0"));
  open_->setProperty("index", 0);
  connect(open_, &QPushButton::clicked, this, &OpenDataPanel::openRequested);

  stop_ = new QPushButton(QStringLiteral("STOP(&S)"), this);
  stop_->setObjectName(QStringLiteral("Command1_1"));
  stop_->setProperty("index", 1);
  connect(stop_, &QPushButton::clicked, this, &OpenDataPanel::stopRequested);

  hide();
}

void OpenDataPanel::set_folder(const QString& folder) {
  files_->clear();
  QDir dir(folder);
  // Hidden and system files are listed too, while subfolders stay out even when their name ends in
  // .mdb. With no match the list stays empty and chosen_file returns an empty string.
  const QStringList names = dir.entryList({QStringLiteral("*.mdb")}, QDir::Files | QDir::Hidden | QDir::System,
                                          QDir::Name | QDir::IgnoreCase);
  for (const QString& name : names) {
    if (name.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive)) files_->addItem(name);
  }
  // The highlighted file is the selected one, so that "開く(&O)" opens what the list shows.
  if (files_->count() > 0) files_->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
}

QString OpenDataPanel::chosen_file() const {
  QString chosen;
  // Each selected row overwrites the one before, so the lowest in the list wins, not the last one
  // clicked: with rows 1 and 3 selected, the result is row 3.
  for (int row = 0; row < files_->count(); ++row) {
    if (files_->item(row)->isSelected()) chosen = files_->item(row)->text();
  }
  return chosen;
}

void OpenDataPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  place_children();
}

void OpenDataPanel::place_children() {
  const int margin = twips_to_px(this, 120);
  const int title_height = twips_to_px(this, 360);
  const int button_height = twips_to_px(this, 420);
  const int button_width = twips_to_px(this, 1200);
  const int w = width();
  const int h = height();
  title_->setGeometry(2, 2, w - 4, title_height);
  // The list gets what the title and the buttons leave. In pixels, with margin 8, title 24, button
  // 28 and h 300, list_top is 34, buttons_top is 264 and the list is 222 high.
  const int list_top = 2 + title_height + margin;
  const int buttons_top = h - margin - button_height;
  files_->setGeometry(margin, list_top, w - 2 * margin, buttons_top - margin - list_top);
  open_->setGeometry(w - margin - 2 * button_width - margin, buttons_top, button_width, button_height);
  stop_->setGeometry(w - margin - button_width, buttons_top, button_width, button_height);
}

}  // namespace kel::ui
