/*
 * Carries one search from the condition boxes to a newly bound view. AND and OR first write hit
 * marks and then filter on them; Equal skips the marking and filters on criteria built from the
 * conditions. The sort is set before the filter, and bind_View comes last because it opens the
 * view from the base set as left by both.
 */
#include "search/run_search.h"

#include <limits>

#include "db/db_error.h"
#include "search/fold_collation.h"

namespace kel::search {
namespace {

std::int32_t clamp32(std::int64_t n) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max()));
}

// Leaves the panel alone: a caller that has already started it must still send kEnd.
void report_Failure(UserInterface& ui, SearchOutcome& outcome, const db::DbError& error) {
  outcome.failed = true;
  ui.message(std::u16string(kSearchFailedMessage) + u"\r" + error.description(), MessageIcon::Exclamation);
}

}  // namespace

SearchOutcome run_Search(UserInterface& ui, ProgressBar& frm, db::Database& dataDb, db::RecordSet& baseSet,
                         const SearchRequest& request, std::u16string& sortText,
                         const std::function<bool()>& bind_View) {
  SearchOutcome outcome;
  try {
    if (baseSet.record_count() == 0) return outcome;
    baseSet.move_last();
    baseSet.move_first();
    outcome.ran = true;
    frm.dsp_ProgressBar(ProgressBar::kStart, clamp32(baseSet.record_count()));
  } catch (const db::DbError& error) {
    report_Failure(ui, outcome, error);
    // No kEnd here: starting the panel is the last call of the try, so a database error before it
    // leaves nothing to hide.
    return outcome;
  }

  const Conditions jyouken = collect_Conditions(request.boxes, request.mode);
  try {
    if (request.mode != Mode::Equal && !jyouken.empty()) {
      const int chk_and = request.mode == Mode::And ? -1 : 0;
      const int chk_or = request.mode == Mode::Or ? -1 : 0;
      outcome.marks = request.case_sensitive
                          ? kensaku_CaseSensitive(frm, dataDb, jyouken, jyouken.size(), chk_and, chk_or)
                          : Kensaku(frm, dataDb, jyouken, jyouken.size(), chk_and, chk_or);
    }
    // Runs without conditions too, so an empty search still changes the sort, though no filter is
    // set and bind_View is not called.
    baseSet.set_sort(request.sort);
    sortText = baseSet.sort();
  } catch (const db::DbError& error) {
    report_Failure(ui, outcome, error);
    frm.dsp_ProgressBar(ProgressBar::kEnd, 0);
    return outcome;
  }

  if (!jyouken.empty()) outcome.criteria = request.mode == Mode::Equal ? build_EqualCriteria(jyouken) : u"[Flg] = true";
  if (!outcome.criteria.empty()) {
    try {
      if (request.mode == Mode::Equal) {
        // The collation has to exist on the connection before a filter that names it is used.
        install_FoldCollation(*dataDb.connection());
        baseSet.set_filter(outcome.criteria, kFoldCollation);
      } else {
        baseSet.set_filter(outcome.criteria);
      }
      outcome.bound = bind_View();
    } catch (const db::DbError& error) {
      // A syntax error counts as refused, not failed, and outcome.criteria keeps the rejected
      // text.
      if (error.number() == db::err::kCriteriaSyntax) {
        outcome.refused = true;
        ui.message(criteria_ErrorMessage(outcome.criteria));
      } else {
        report_Failure(ui, outcome, error);
      }
    }
  }
  frm.dsp_ProgressBar(ProgressBar::kEnd, 0);
  return outcome;
}

}  // namespace kel::search
