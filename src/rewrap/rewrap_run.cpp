/*
 * Keeps the progress of a bulk re-wrap in two tables and mirrors the done ids in a set. open fills
 * the set from a matching run or clears both tables, mark_Done adds to table and set, and finish
 * empties both. is_Done reads the set alone, which a rollback of the caller's transaction does not
 * undo.
 */
#include "rewrap/rewrap_run.h"

#include <string>

#include "db/connection.h"

namespace kel {

RewrapRun RewrapRun::open(db::Database& database, std::int16_t width, std::int16_t csw) {
  RewrapRun run(database);
  db::Connection& c = *database.connection();
  db::Transaction transaction(database);
  c.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kRewrapRunTable +
         " (width INTEGER NOT NULL, csw INTEGER NOT NULL)");
  c.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kRewrapDoneTable + " (id INTEGER PRIMARY KEY)");
  bool same = false;
  {
    db::Statement s = c.prepare(std::string("SELECT width, csw FROM ") + kRewrapRunTable);
    // The last step must find no second row: an empty table, as after its creation, or several
    // rows count as no match.
    same = s.step() && s.column_int64(0) == width && s.column_int64(1) == csw && !s.step();
  }
  if (same) {
    db::Statement s = c.prepare(std::string("SELECT id FROM ") + kRewrapDoneTable);
    while (s.step()) run.done_.insert(s.column_int64(0));
    run.resumed_ = run.done_.size();
  } else {
    c.exec(std::string("DELETE FROM ") + kRewrapRunTable);
    // Ids left from other settings would make this run pass over bodies it has not re-wrapped.
    c.exec(std::string("DELETE FROM ") + kRewrapDoneTable);
    db::Statement s = c.prepare(std::string("INSERT INTO ") + kRewrapRunTable + " (width, csw) VALUES (?1, ?2)");
    s.bind_int64(1, width);
    s.bind_int64(2, csw);
    s.run();
  }
  transaction.commit();
  c.note_change();
  return run;
}

void RewrapRun::mark_Done(std::int64_t id) {
  db::Statement s =
      database_->connection()->prepare(std::string("INSERT OR IGNORE INTO ") + kRewrapDoneTable + " (id) VALUES (?1)");
  s.bind_int64(1, id);
  s.run();
  done_.insert(id);
}

void RewrapRun::finish() {
  database_->execute(std::string("DROP TABLE IF EXISTS ") + kRewrapDoneTable);
  database_->execute(std::string("DROP TABLE IF EXISTS ") + kRewrapRunTable);
  done_.clear();
}

}  // namespace kel
