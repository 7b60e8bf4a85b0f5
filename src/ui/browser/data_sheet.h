#pragma once
// DBGrid1, the data sheet: one row per record of the bound view and nine columns (ID, 差出人,
// 日時, 宛先, ＣＣ, 件名, 内容, Flg, formatno) captioned with their field names. The model reads
// the rows the sheet paints from the view's keyset on demand and keeps only a window of them.

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QTableView>
#include <cstdint>
#include <string>
#include <vector>

namespace kel::db {
class RecordSet;
}

namespace kel::ui {

inline constexpr int kSheetColumnCount = 9;
// The sheet's columns, in order; each is captioned with its field name.
extern const char16_t* const kSheetColumns[kSheetColumnCount];

class LogTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit LogTableModel(QObject* parent = nullptr);

  // Binds the model to a view (null: no data file open). The caller keeps the view alive.
  void bind(db::RecordSet* view);
  db::RecordSet* view() const { return view_; }
  // Rows changed (count or contents): drops what was read and tells the sheet.
  void reload();
  // One row was changed through the view.
  void row_changed(int row);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // Number of rows read from the view so far (for the check that scrolling never reads them all).
  std::int64_t rows_read() const { return rows_read_; }
  int cached_rows() const { return static_cast<int>(cache_.size()); }

 signals:
  // A cell edit the engine refused; `text` is the engine's description.
  void writeFailed(const QString& text);
  // A cell edit was stored in row `row`.
  void rowWritten(int row);

 private:
  struct Row {
    QString display[kSheetColumnCount];
    QString edit[kSheetColumnCount];
  };
  const Row* row_at(int row) const;

  db::RecordSet* view_ = nullptr;
  int count_ = 0;
  mutable QHash<int, Row> cache_;
  mutable std::int64_t rows_read_ = 0;
};

// The sheet itself: whole-row, multi-row selection.
class DataSheet : public QTableView {
  Q_OBJECT
 public:
  explicit DataSheet(QWidget* parent = nullptr);
  LogTableModel* log_model() const { return model_; }

  // The selected rows, in ascending order.
  std::vector<int> selected_rows() const;

 signals:
  void rightButtonReleased(const QPoint& global_pos);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Tab moves between cells only while the sheet is shown: a sheet hidden with the focus in it
  // hands the focus on instead of moving its current cell (which would move the view's record).
  bool focusNextPrevChild(bool next) override;

 private:
  LogTableModel* model_;
};

}  // namespace kel::ui
