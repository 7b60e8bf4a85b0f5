// The record view: binding the view, reposition, the position box, sorting, the jump by the
// position box, the body-save rules, the field boxes and the data sheet's column rules.

#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "db/date_time.h"
#include "db/db_error.h"
#include "db/record_set.h"
#include "ui/browser/body_view.h"
#include "ui/browser/data_file_session.h"
#include "ui/browser/data_sheet.h"
#include "ui/browser/field_box.h"
#include "ui/browser/log_window.h"
#include "ui/browser/navigation_bar.h"
#include "ui/browser/position_text.h"
#include "ui/browser/twips.h"
#include "ui/browser/wait_cursor.h"

namespace kel::ui {

namespace {

// Field of each key button and field box.
const char16_t* const kKeyFields[6] = {u"ID", u"差出人", u"日時", u"件名", u"宛先", u"ＣＣ"};
constexpr int kDateBox = 2;
// In twips, like the stored widths: 1500 is 100 px at 96 dpi. For the ID and 内容 columns, a stored
// width of exactly this value is taken as not customised and replaced in apply_SheetColumns().
constexpr double kDefaultColumnWidth = 1500;
constexpr double kMinimumColumnWidth = 180;

QString decimal(std::int64_t value) { return QString::number(value); }

}  // namespace

// Null both when no data file is open and when the view is closed, so callers test one pointer. It
// points at the session's own member, so it still refers to the view after rebind_View() has put a
// new one there.
db::RecordSet* LogWindow::bound_view() const {
  return session_->is_open() && session_->boundView.is_open() ? &session_->boundView : nullptr;
}

db::RecordSet* LogWindow::base_set() const { return session_->base(); }

bool LogWindow::data_file_open() const { return session_->is_open(); }

QString LogWindow::database_name() const { return QString::fromStdU16String(session_->databaseName()); }

// ---- Binding.

void LogWindow::rebind_View(bool requery, bool refresh) {
  db::RecordSet* base = session_->base();
  if (base == nullptr) return;
  if (bound_view() != nullptr) validate();  // the view about to close keeps a pending edit
  try {
    if (requery) base->requery();
    // If the requery or the open throws, this assignment is not reached: the old view stays in
    // place and the sheet and boxes are left as they were.
    session_->boundView = base->open_record_set();
  } catch (const db::DbError& error) {
    dialogs_.message(error.description(), MessageIcon::Exclamation);
    return;
  }
  // Row changes reported while the model is swapped must not reach the view;
  // sheet_CurrentRowChanged() ignores them while this flag is set. It is cleared before
  // reposition(), which has to move the sheet's selection.
  syncingSheet_ = true;
  dataSheet_->log_model()->bind(&session_->boundView);
  syncingSheet_ = false;
  reposition();
  if (refresh) refresh_Count();
}

void LogWindow::unbind_View() {
  syncingSheet_ = true;
  dataSheet_->log_model()->bind(nullptr);
  syncingSheet_ = false;
  session_->boundView.close();
  bodyEditState_ = 0;
  bodyView_->set_body({});
  for (FieldBox* box : fieldBoxes_) box->show_value({});
  countText_->setText(QStringLiteral("/"));
  show_Attachments();
}

// ---- Reposition and the position box.

void LogWindow::reposition() {
  db::RecordSet* view = bound_view();
  std::int64_t p = -1;
  std::int64_t count = 0;
  std::u16string body;
  if (view != nullptr) {
    try {
      p = view->absolute_position();
      count = view->record_count();
      if (p >= 0) body = view->text(u"内容");
    } catch (const db::DbError&) {
      p = -1;
    }
  }
  countText_->setText(decimal(p + 1) + QLatin1Char('/') + decimal(count));
  // The text change counts as a change of the body (the save rules rely on it).
  bodyView_->set_body(body);
  show_Record();
  if (!syncingSheet_) select_SheetRow();
  show_Attachments();
}

void LogWindow::select_SheetRow() {
  db::RecordSet* view = bound_view();
  if (view == nullptr) return;
  std::int64_t p = -1;
  try {
    p = view->absolute_position();
  } catch (const db::DbError&) {
  }
  if (p < 0 || p >= dataSheet_->model()->rowCount()) return;
  syncingSheet_ = true;
  const QModelIndex index = dataSheet_->model()->index(static_cast<int>(p), 0);
  dataSheet_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  syncingSheet_ = false;
}

// Without a current record all six boxes are emptied. A field that cannot be read leaves just its
// own box empty, since the text starts afresh for each field.
void LogWindow::show_Record() {
  db::RecordSet* view = bound_view();
  const bool has_row = view != nullptr && view->has_current();
  for (int i = 0; i < 6; ++i) {
    std::u16string text;
    if (has_row) {
      try {
        text = view->text(kKeyFields[i]);
      } catch (const db::DbError&) {
      }
    }
    fieldBoxes_[i]->show_value(text);
  }
}

void LogWindow::refresh_Count() {
  // The view is a keyset with the base set's filter and sort, counted exactly when it was read:
  // its own count is the count a second set opened from the base set would find.
  db::RecordSet* view = bound_view();
  std::int64_t p = -1;
  viewCount_ = 0;
  if (view != nullptr) {
    try {
      const std::int64_t count = view->record_count();
      if (count > 0) p = view->absolute_position();
      // Clamped because viewCount_ is 32 bits wide. If either read throws, viewCount_ stays 0 and
      // the box shows 0/0.
      viewCount_ = static_cast<std::int32_t>(std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
    } catch (const db::DbError&) {
    }
  }
  countText_->setText(decimal(p + 1) + QLatin1Char('/') + decimal(viewCount_));
}

// ---- Navigation.

void LogWindow::navigate(int move) {
  db::RecordSet* view = bound_view();
  if (view == nullptr) return;
  if (!validate()) return;  // stays on the record, so that the refused box can be corrected
  try {
    switch (move) {
      case NavigationBar::First:
        view->move_first();
        break;
      case NavigationBar::Previous:
        if (view->has_current() || view->eof()) view->move_previous();
        if (view->bof()) view->move_first();
        break;
      case NavigationBar::Next:
        if (view->has_current() || view->bof()) view->move_next();
        if (view->eof()) view->move_last();
        break;
      case NavigationBar::Last:
        view->move_last();
        break;
    }
  } catch (const db::DbError&) {
  }
  reposition();
}

void LogWindow::jump_ToPosition() {
  db::RecordSet* view = bound_view();
  const std::int64_t n = std::int64_t{position_Number(countText_->text().toStdU16String())} - 1;
  if (view != nullptr) {
    try {
      if (view->record_count() >= 1) {
        if (!validate()) return;
        view->move_first();
        view->move(n);
        reposition();
        refresh_Count();
        countText_->selectAll();  // after the box was rewritten, so that the next number replaces it
      }
    } catch (const db::DbError&) {
    }
  }
}

// ---- Sorting.

void LogWindow::choose_SortKey(int i) {
  if (i < 0 || i > 5) return;
  WaitCursor wait;
  // Kept even when no file is open or the sort is refused; set_SortDirection() looks up the key
  // button by it.
  sortKey_ = i;
  // For example, key 2 with sortDescending_ 0 gives "[日時] Asc".
  const std::u16string sort = u"[" + std::u16string(kKeyFields[i]) + u"] " + (sortDescending_ == 0 ? u"Asc" : u"Desc");
  db::RecordSet* base = session_->base();
  if (base == nullptr) return;
  try {
    base->set_sort(sort);
    sortText_ = base->sort();
  } catch (const db::DbError& error) {
    dialogs_.message(error.description(), MessageIcon::Exclamation);
    return;
  }
  // The requery makes the base set read its rows with the new sort before the view is opened from
  // it. The count is refreshed separately, so that also happens when rebind_View() gives up after
  // an error.
  rebind_View(true, false);
  refresh_Count();
}

void LogWindow::set_SortDirection(int d) {
  if (sortDescending_ == d) return;
  set_pressed(QStringLiteral("sdown"), d == 0);
  set_pressed(QStringLiteral("kdown"), d != 0);
  // Set before choose_SortKey(), which builds the sort text from it. If the current key's button
  // is not checked, the direction waits for the next choice of a key.
  sortDescending_ = d;
  if (keyButtons_[sortKey_]->isChecked()) choose_SortKey(sortKey_);
}

// ---- Body saving and the field boxes.

void LogWindow::body_FocusGained() {
  // A change still to be stored (a re-wrap put into the body) stays pending: arming over it would
  // throw it away when the view leaves the record.
  if (bodyEditState_ != 1) bodyEditState_ = -1;
}

// bodyEditState_ is 0 when changes are not watched, -1 when they are, and 1 once the text has
// changed. Only 1 makes body_FocusLost() save.
void LogWindow::body_TextChanged() {
  if (bodyEditState_ == -1) bodyEditState_ = 1;
}

void LogWindow::body_FocusLost() {
  if (bodyEditState_ != 1) return;
  save_Body();
  bodyEditState_ = 0;
}

void LogWindow::save_Body() {
  db::RecordSet* view = bound_view();
  if (view == nullptr || !view->has_current()) return;
  // Only a real edit is written: the text shown unedited is the stored text itself.
  if (!bodyView_->user_edited()) return;
  const std::u16string text = bodyView_->body();
  try {
    if (view->value(u"内容") == db::Value(text)) return;
  } catch (const db::DbError&) {
    return;
  }
  // Begin, set, update: each step's failure is ignored and the next one runs.
  try {
    view->edit();
  } catch (const db::DbError&) {
  }
  try {
    // An emptied body is stored as a default db::Value, not as an empty string.
    view->set_value(u"内容", text.empty() ? db::Value() : db::Value(text));
  } catch (const db::DbError&) {
  }
  try {
    view->update();
  } catch (const db::DbError&) {
  }
  try {
    // An edit still open after a failed step is cancelled, so the view is not left in edit mode
    // for the next move or save.
    if (view->edit_mode() != db::EditMode::None) view->cancel_update();
  } catch (const db::DbError&) {
  }
  bodyView_->mark_saved(text);
  if (view->has_current()) dataSheet_->log_model()->row_changed(static_cast<int>(view->absolute_position()));
}

bool LogWindow::save_FieldBoxes() {
  db::RecordSet* view = bound_view();
  if (view == nullptr || !view->has_current()) return true;
  bool any = false;
  for (int i = 1; i < 6; ++i) any = any || fieldBoxes_[i]->user_changed();
  if (!any) return true;
  // Each box is set on its own: a text its field refuses (a 日時 that is no date) keeps neither
  // the other boxes' edits from being stored nor its own text from staying in the box.
  std::optional<db::DbError> refused;
  int refusedBox = 0;
  std::array<bool, 6> stored{};
  try {
    view->edit();
    bool anySet = false;
    for (int i = 1; i < 6; ++i) {
      FieldBox* box = fieldBoxes_[i];
      if (!box->user_changed()) continue;
      const std::u16string text = box->text().toStdU16String();
      try {
        view->set_value(kKeyFields[i], text.empty() ? db::Value() : db::Value(text));
        stored[i] = true;
        anySet = true;
      } catch (const db::DbError& error) {
        if (!refused) {
          refused = error;
          refusedBox = i;
        }
      }
    }
    if (anySet) {
      view->update();
    } else {
      view->cancel_update();
    }
  } catch (const db::DbError& error) {
    try {
      if (view->edit_mode() != db::EditMode::None) view->cancel_update();
    } catch (const db::DbError&) {
    }
    dialogs_.message(error.description(), MessageIcon::Exclamation);
    return false;  // nothing stored; the boxes keep what was typed
  }
  for (int i = 1; i < 6; ++i) {
    if (stored[i]) fieldBoxes_[i]->show_value(fieldBoxes_[i]->text().toStdU16String());
  }
  if (stored != std::array<bool, 6>{}) {
    dataSheet_->log_model()->row_changed(static_cast<int>(view->absolute_position()));
  }
  if (!refused) return true;
  dialogs_.message(refused->description(), MessageIcon::Exclamation);
  fieldBoxes_[refusedBox]->setFocus(Qt::OtherFocusReason);  // to be corrected there
  return false;
}

bool LogWindow::validate() {
  body_FocusLost();
  const bool saved = save_FieldBoxes();
  body_FocusGained();
  return saved;
}

void LogWindow::fieldBox_Left(int index) {
  // The date box is recognised by 日 in its key button's caption. Text that does not parse as a
  // date stays as typed.
  if (!keyButtons_[index]->text().contains(QStringLiteral("日"))) return;
  FieldBox* box = fieldBoxes_[index];
  if (auto date = db::parse_date_text(box->text().toStdU16String())) {
    box->rewrite_text(QString::fromStdU16String(db::general_date_text(*date)));
  }
}

// ---- Data sheet.

void LogWindow::apply_SheetColumns() {
  // The resizes below come back through sheet_ColumnResized(), which would otherwise write these
  // adjusted widths over the stored settings.
  applyingColumns_ = true;
  QHeaderView* header = dataSheet_->horizontalHeader();
  for (int i = 0; i < kSheetColumnCount; ++i) {
    double width = settings_.DBGlidwidth[i];
    const QString caption = dataSheet_->model()->headerData(i, Qt::Horizontal).toString();
    bool hidden = false;
    if (caption == QLatin1String("ID")) {
      if (width == kDefaultColumnWidth) width = 720;
    } else if (caption == QStringLiteral("内容")) {
      if (width == kDefaultColumnWidth) width = 8895;
    } else if (caption == QLatin1String("Flg") || caption == QLatin1String("formatno")) {
      hidden = true;
    } else if (width < kMinimumColumnWidth) {
      width = kMinimumColumnWidth;
    }
    dataSheet_->setColumnHidden(i, hidden);
    // ID and 内容 skip the 180-twip minimum, so a tiny stored width could round to 0 px; at least
    // one pixel is kept.
    if (!hidden) header->resizeSection(i, std::max(1, twips_to_px(this, width)));
  }
  applyingColumns_ = false;
}

void LogWindow::sheet_ColumnResized(int column, int /*old_px*/, int new_px) {
  if (applyingColumns_ || column < 0 || column >= kGridColumnCount) return;
  if (dataSheet_->isColumnHidden(column)) return;
  double width = px_to_twips(this, new_px);
  // At 96 dpi a drag to 10 px is 150 twips: it is raised to 180 and the column set back to 12 px.
  // The flag keeps that inner resize from entering this handler again.
  if (width < kMinimumColumnWidth) {
    width = kMinimumColumnWidth;
    applyingColumns_ = true;
    dataSheet_->horizontalHeader()->resizeSection(column, twips_to_px(this, width));
    applyingColumns_ = false;
  }
  settings_.DBGlidwidth[column] = static_cast<std::int32_t>(std::lround(width));
}

void LogWindow::sheet_CurrentRowChanged(int row) {
  if (syncingSheet_ || row < 0) return;
  db::RecordSet* view = bound_view();
  if (view == nullptr) return;
  if (view->absolute_position() == row) return;
  if (!validate()) {
    // The view stays on its record; so does the sheet's current row.
    QTimer::singleShot(0, this, [this] { select_SheetRow(); });
    return;
  }
  try {
    view->set_absolute_position(row);
  } catch (const db::DbError&) {
  }
  syncingSheet_ = true;
  reposition();
  syncingSheet_ = false;
}

}  // namespace kel::ui
