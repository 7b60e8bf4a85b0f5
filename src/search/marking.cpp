#include "search/marking.h"

#include "db/connection.h"
#include "search/matcher.h"

namespace kel::search {
namespace {

MarkCounts mark_Hits(ProgressBar& frm, db::Database& data, const Conditions& jyouken, std::size_t setsw, int chk_and,
                     int chk_or, bool fold) {
  stopFlag.store(0);
  db::Connection& c = *data.connection();
  const auto table = c.table(u"ログ");
  RecordMatcher matcher(*table, jyouken, setsw, chk_and, chk_or, fold);
  const int flg = table->schema.find(u"Flg");
  if (flg < 0) db::throw_error(db::err::kItemNotFound, u"Flg");

  std::string sql = "SELECT rowid, " + db::quote_identifier(u"Flg");
  if (matcher.column_count() > 0) sql += ", " + matcher.select_list();
  sql += " FROM " + table->quoted_name + " WHERE rowid > ?1 ORDER BY rowid LIMIT ?2";
  const std::string update =
      "UPDATE " + table->quoted_name + " SET " + db::quote_identifier(u"Flg") + " = ?1 WHERE rowid = ?2";

  const bool own_transaction = !data.in_transaction();
  if (own_transaction) data.begin_transaction();
  MarkCounts counts;
  try {
    std::int64_t after = 0;
    std::vector<std::pair<std::int64_t, int>> changes;
    while (true) {
      changes.clear();
      std::int64_t rows = 0;
      {
        db::Statement s = c.prepare(sql);
        s.bind_int64(1, after);
        s.bind_int64(2, kMarkBlock);
        while (s.step()) {
          ++rows;
          after = s.column_int64(0);
          const int mark = s.column_int64(1) != 0 ? 1 : 0;
          const int value = matcher.hit(s, 2);
          counts.hits += value;
          if (value != mark) changes.emplace_back(after, value);
        }
      }
      for (const auto& [row, value] : changes) {
        db::Statement u = c.prepare(update);
        u.bind_int64(1, value);
        u.bind_int64(2, row);
        u.run();
      }
      if (!changes.empty()) c.note_change();
      counts.written += static_cast<std::int64_t>(changes.size());
      counts.visited += rows;
      const bool last = rows < kMarkBlock;
      frm.dsp_ProgressBar(last ? -1 : static_cast<std::int32_t>(counts.visited), 0);
      if (stopFlag.load() != 0) {
        stopFlag.store(0);
        counts.stopped = true;
        break;
      }
      if (last) break;
    }
    if (own_transaction) data.commit();
  } catch (...) {
    if (own_transaction) data.rollback();
    throw;
  }
  return counts;
}

}  // namespace

MarkCounts Kensaku(ProgressBar& frm, db::Database& MySet, const Conditions& jyouken, std::size_t setsw, int chk_and,
                   int chk_or) {
  return mark_Hits(frm, MySet, jyouken, setsw, chk_and, chk_or, true);
}

MarkCounts kensaku_CaseSensitive(ProgressBar& frm, db::Database& MySet, const Conditions& jyouken, std::size_t setsw,
                                 int chk_and, int chk_or) {
  return mark_Hits(frm, MySet, jyouken, setsw, chk_and, chk_or, false);
}

}  // namespace kel::search
