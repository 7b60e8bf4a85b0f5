/*
 * Feeds a table view from an open record set without loading the whole set. bind() takes only the
 * record count; the fields of a row are read when data() or setData() first asks for that row, and
 * then stay in a cache that later paints hit. Edits go the other way: setData() writes one field
 * through the same record set and drops the cached row, so the next paint reads back what was
 * stored. Record set, count and cache belong together and change inside one model reset, so
 * reload() must follow a change in the set's rows.
 */
#include "ui/browser/data_sheet.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <algorithm>

#include "db/db_error.h"
#include "db/record_set.h"
#include "ui/browser/view_position.h"

namespace kel::ui {

const char16_t* const kSheetColumns[kSheetColumnCount] = {u"ID",   u"差出人", u"日時", u"宛先",    u"ＣＣ",
                                                          u"件名", u"内容",   u"Flg",  u"formatno"};

namespace {

constexpr int kBodyColumn = 6;
// Rows kept in memory; the rows of a few screens, not the data file.
constexpr int kCacheLimit = 4096;
// A cell shows one line and only as much as a wide column can hold: shaping long texts for every
// painted cell would make scrolling slow.
constexpr int kCellLength = 160;

// Leaves columns 1 to 5 editable. flags() and setData() both ask here, so the cell editor and a
// direct call follow the same rule.
bool read_only_column(int column) { return column == 0 || column == kBodyColumn || column >= 7; }

QString one_line(const std::u16string& text) {
  // The cut comes before the replacements, so they scan at most 160 units even for a long mail
  // body.
  QString line = QString::fromStdU16String(text.size() > kCellLength ? text.substr(0, kCellLength) : text);
  // The pair goes first; replacing lone characters before it would turn one line break into two
  // spaces.
  line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  line.replace(QLatin1Char('\r'), QLatin1Char(' '));
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return line;
}

// Paints a cell with only as much text as its width can show: the text past the cell's edge would
// be cut anyway, and shaping it for every painted cell is what makes a grid slow to scroll.
class CellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // The floor of 2 keeps the division below away from zero. With a 4 pixel "i", a 100 pixel cell
    // keeps 100 / 4 + 2 = 27 characters.
    const int narrowest = std::max(2, option->fontMetrics.horizontalAdvance(QLatin1Char('i')));
    const int fits = option->rect.width() / narrowest + 2;
    if (option->text.size() > fits) option->text.truncate(fits);
  }
};

}  // namespace

LogTableModel::LogTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void LogTableModel::bind(db::RecordSet* view) {
  beginResetModel();
  view_ = view;
  cache_.clear();
  count_ = 0;
  if (view_ != nullptr && view_->is_open()) {
    try {
      // Qt counts rows in int, so a larger count is capped before the cast instead of wrapping.
      count_ = static_cast<int>(std::min<std::int64_t>(view_->record_count(), INT32_MAX));
    } catch (const db::DbError&) {
      // The exception has to end here: leaving early would skip endResetModel() and keep attached
      // views in mid-reset.
      count_ = 0;
    }
  }
  endResetModel();
}

void LogTableModel::reload() { bind(view_); }

void LogTableModel::row_changed(int row) {
  // Removed before the signal, because a view may call data() while handling it and would get the
  // old texts.
  cache_.remove(row);
  emit dataChanged(index(row, 0), index(row, kSheetColumnCount - 1));
}

int LogTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

int LogTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kSheetColumnCount; }

// The result points into cache_, so it holds only until the next insert, remove or clear.
const LogTableModel::Row* LogTableModel::row_at(int row) const {
  if (auto it = cache_.constFind(row); it != cache_.constEnd()) return &it.value();
  if (view_ == nullptr || !view_->is_open()) return nullptr;
  // A full cache is emptied as a whole; rows still on screen are read again at their next paint.
  if (cache_.size() >= kCacheLimit) cache_.clear();
  Row read;
  const bool ok = read_row_at(*view_, row, [&](db::RecordSet& set) {
    for (int c = 0; c < kSheetColumnCount; ++c) {
      const int field = set.field_index(kSheetColumns[c]);
      if (field < 0) continue;
      const db::Value value = set.value(field);
      const std::u16string text = value.to_text();
      read.edit[c] = QString::fromStdU16String(text);
      read.display[c] = one_line(text);
    }
  });
  // A failed read is not cached, so the next request for this row tries again.
  if (!ok) return nullptr;
  ++rows_read_;
  return &cache_.insert(row, std::move(read)).value();
}

QVariant LogTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count_) return {};
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  const Row* row = row_at(index.row());
  if (row == nullptr) return {};
  return role == Qt::EditRole ? row->edit[index.column()] : row->display[index.column()];
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= kSheetColumnCount) return {};
    return QString::fromStdU16String(kSheetColumns[section]);
  }
  return {};
}

Qt::ItemFlags LogTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!read_only_column(index.column())) flags |= Qt::ItemIsEditable;
  return flags;
}

bool LogTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || read_only_column(index.column()) || view_ == nullptr) return false;
  const Row* before = row_at(index.row());
  const QString text = value.toString();
  if (before != nullptr && before->edit[index.column()] == text) return false;  // nothing changed
  QString failure;
  const bool ok = read_row_at(*view_, index.row(), [&](db::RecordSet& set) {
    try {
      set.edit();
      const std::u16string field(kSheetColumns[index.column()]);
      // An emptied cell is stored as a default-constructed value, not as a zero-length text.
      if (text.isEmpty())
        set.set_value(field, db::Value());
      else
        set.set_value(field, db::Value(text.toStdU16String()));
      set.update();
    } catch (const db::DbError& error) {
      failure = QString::fromStdU16String(error.description());
      // A throw from set_value() or update() can leave the edit pending, and it must be dropped
      // before the record set is used again.
      if (set.edit_mode() != db::EditMode::None) set.cancel_update();
    }
  });
  if (!ok && failure.isEmpty()) failure = QStringLiteral("このレコードは変更できません。");
  if (!failure.isEmpty()) {
    emit writeFailed(failure);
    return false;
  }
  // The stale row goes first, so a receiver of rowWritten that asks the model gets the stored
  // value.
  row_changed(index.row());
  emit rowWritten(index.row());
  return true;
}

DataSheet::DataSheet(QWidget* parent) : QTableView(parent), model_(new LogTableModel(this)) {
  setObjectName(QStringLiteral("DBGrid1"));
  setModel(model_);
  setItemDelegate(new CellDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);  // cells are cut at their edge, as a grid does
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000")));
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setStretchLastSection(false);
}

std::vector<int> DataSheet::selected_rows() const {
  std::vector<int> rows;
  if (selectionModel() == nullptr) return rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
  // The selection model promises no order, so the ascending order is made here.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void DataSheet::mouseReleaseEvent(QMouseEvent* event) {
  QTableView::mouseReleaseEvent(event);
  if (event->button() == Qt::RightButton) emit rightButtonReleased(event->globalPosition().toPoint());
}

bool DataSheet::focusNextPrevChild(bool next) {
  if (isHidden()) return QWidget::focusNextPrevChild(next);
  return QTableView::focusNextPrevChild(next);
}

}  // namespace kel::ui
