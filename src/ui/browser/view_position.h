#pragma once
// Reading rows of the bound view without moving it for good: the data sheet reads the row at a
// position and puts the view back where it was (on its row, before the first or after the last).

#include <cstdint>

#include "db/record_set.h"

namespace kel::ui {

class SavedViewPosition {
 public:
  explicit SavedViewPosition(const db::RecordSet& view);
  // Puts the view back; errors are swallowed (the view is then left where the move left it).
  void restore(db::RecordSet& view) const noexcept;

 private:
  enum class Where { Row, BeforeFirst, AfterLast } where_ = Where::BeforeFirst;
  db::Bookmark mark_;
};

// Runs `read` with the view on the row at `position` and puts it back afterwards. Returns false
// (without calling `read`) when the position is outside the view.
template <typename Read>
bool read_row_at(db::RecordSet& view, std::int64_t position, Read&& read) {
  if (position < 0 || position >= view.record_count()) return false;
  SavedViewPosition saved(view);
  bool ok = true;
  try {
    view.set_absolute_position(position);
    read(view);
  } catch (...) {
    ok = false;
  }
  saved.restore(view);
  return ok;
}

}  // namespace kel::ui
