#pragma once
// The search run of the main window (`run_Search`), free of windows: conditions from the boxes,
// the hit marks of AND and OR, the sort and the filter set on the base record set. The front end
// rebinds its view when asked to and refreshes its position display afterwards.

#include <functional>
#include <string>

#include "core/progress.h"
#include "core/user_interface.h"
#include "db/database.h"
#include "search/conditions.h"
#include "search/marking.h"

namespace kel::search {

inline constexpr std::u16string_view kSearchFailedMessage = u"エラーのため検索を中止しました。";

struct SearchRequest {
  BoxTexts boxes;  // the five condition boxes, by index
  Mode mode = Mode::And;
  bool case_sensitive = false;  // "大文字小文字を区別する"
  std::u16string sort;          // "[field] Asc" or "[field] Desc" of the current sort key
};

struct SearchOutcome {
  bool ran = false;         // false: the base set holds no record, nothing happened
  bool bound = false;       // a new view was opened from the base set with the new filter
  bool refused = false;     // the engine refused the criteria (message shown)
  bool failed = false;      // the data file could not be read or written (message shown): no result
  std::u16string criteria;  // the filter set (or refused); empty when no condition was collected
  MarkCounts marks;         // AND / OR
};

// `sortText` receives the sort text read back from the base set. `bind_View` opens and binds a new
// view from the base set; it returns false when that failed (it reports its own failure).
// Database failures (a lock held by another program, a full disk, a damaged file) are shown as
// kSearchFailedMessage and their description, and set `failed`; the panel is hidden in any case.
SearchOutcome run_Search(UserInterface& ui, ProgressBar& frm, db::Database& dataDb, db::RecordSet& baseSet,
                         const SearchRequest& request, std::u16string& sortText,
                         const std::function<bool()>& bind_View);

}  // namespace kel::search
