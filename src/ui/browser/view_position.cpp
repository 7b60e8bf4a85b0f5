/*
 * Remembers where a record set stands, as a bookmark or as the end it lies beyond, and later moves
 * it back there.
 */
#include "ui/browser/view_position.h"

namespace kel::ui {

SavedViewPosition::SavedViewPosition(const db::RecordSet& view) {
  if (view.has_current()) {
    where_ = Where::Row;
    mark_ = view.bookmark();
  } else if (view.eof() && !view.bof()) {
    where_ = Where::AfterLast;
  } else {
    // Also the case of an empty view, which is both bof and eof.
    where_ = Where::BeforeFirst;
  }
}

void SavedViewPosition::restore(db::RecordSet& view) const noexcept {
  try {
    switch (where_) {
      case Where::Row:
        view.go_to(mark_);
        return;
      case Where::AfterLast:
        view.move_last();
        // Stepping off the last row recreates the after-last state; an empty view has no row to
        // step from.
        if (view.has_current()) view.move_next();
        return;
      case Where::BeforeFirst:
        view.move_first();
        if (view.has_current()) view.move_previous();
        return;
    }
  } catch (...) {
  }
}

}  // namespace kel::ui
