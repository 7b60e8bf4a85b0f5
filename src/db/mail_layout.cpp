#include "db/mail_layout.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "db/connection.h"
#include "db/criteria.h"
#include "jcode/utf8.h"

namespace kel::db {
namespace {

// The columns "ログ" has had from the start; a table "ログ" lacking one is not brought over.
constexpr std::array<std::u16string_view, 9> kLogColumns = {u"ID",   u"差出人", u"日時", u"宛先",    u"ＣＣ",
                                                            u"件名", u"内容",   u"Flg",  u"formatno"};

bool has_object(Connection& c, std::string_view type, std::string_view name) {
  Statement s = c.prepare("SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2");
  s.bind(1, Value(utf8::to_utf16(type)));
  s.bind(2, Value(utf8::to_utf16(name)));
  return s.step();
}

std::vector<std::string> column_names(Connection& c, const std::string& table) {
  std::vector<std::string> names;
  Statement s = c.prepare("SELECT name FROM pragma_table_info(?1)");
  s.bind(1, Value(utf8::to_utf16(table)));
  while (s.step()) names.emplace_back(s.column_bytes(0));
  return names;
}

bool has_column(const std::vector<std::string>& names, std::u16string_view column) {
  for (const std::string& name : names)
    if (utf8::to_utf16(name) == column) return true;
  return false;
}

// The size of the journal beside the file: the long statement's pages go there as it runs.
std::int64_t journal_size(const std::filesystem::path& path) {
  std::error_code ec;
  for (const char* suffix : {"-wal", "-journal"}) {
    const auto size = std::filesystem::file_size(path.string() + suffix, ec);
    if (!ec && size > 0) return static_cast<std::int64_t>(size);
  }
  return 0;
}

struct Watch {
  const LayoutProgress* progress;
  const std::filesystem::path* path;
  std::int64_t base = 0;   // work before the long statement
  std::int64_t total = 0;  // an estimate of all the work
  bool stopped = false;
};

int on_progress(void* p) {
  auto* w = static_cast<Watch*>(p);
  const std::int64_t done = std::min(w->total, w->base + journal_size(*w->path));
  if (!(*w->progress)(done, w->total)) {
    w->stopped = true;
    return 1;  // interrupts the statement
  }
  return 0;
}

}  // namespace

MailLayout mail_Layout(Connection& c) {
  if (has_object(c, "view", "ログ") && has_object(c, "table", kMailTable) && has_object(c, "table", kMarkTable))
    return MailLayout::Split;
  if (has_object(c, "table", "ログ")) {
    const std::vector<std::string> names = column_names(c, "ログ");
    for (std::u16string_view column : kLogColumns)
      if (!has_column(names, column)) return MailLayout::Other;
    return MailLayout::Earlier;
  }
  return MailLayout::Other;
}

const std::string& log_view_sql() {
  static const std::string sql =
#include "db/log_view_sql.inc"
      ;
  return sql;
}

LayoutConversion convert_MailLayout(Connection& c, const LayoutProgress& progress) {
  if (c.read_only() || mail_Layout(c) != MailLayout::Earlier) return LayoutConversion::NotNeeded;
  if (c.transaction_depth != 0) throw_error(err::kInvalidArgument, u"convert_MailLayout");
  if (has_object(c, "table", kMailTable) || has_object(c, "table", kMarkTable) ||
      has_object(c, "table", kOutsideChangesTable))
    throw_error(err::kOperationNotSupported, utf8::to_utf16(kMailTable));
  c.wait_for_checkpoint();

  std::error_code ec;
  const auto file_size = std::filesystem::file_size(c.path(), ec);
  Watch watch{&progress, &c.path()};
  // Dropping the column rewrites every row once: about the file's size goes through the journal.
  watch.total = ec ? 1 : std::max<std::int64_t>(1, static_cast<std::int64_t>(file_size));
  if (progress && !progress(0, watch.total)) return LayoutConversion::Stopped;

  sqlite3* db = c.handle();
  const std::string mail = quote_identifier(utf8::to_utf16(kMailTable));
  c.exec("BEGIN IMMEDIATE");
  if (progress) sqlite3_progress_handler(db, 20000, on_progress, &watch);
  try {
    c.exec("ALTER TABLE \"ログ\" RENAME TO " + mail);
    c.exec(log_view_sql());
    // The marks, read from the index of the mark in two ranges; a true value is a number other
    // than 0 or the text true or yes, as the triggers of the view take it.
    c.exec("INSERT INTO \"kel_mark\" (\"id\") SELECT rowid FROM " + mail +
           " WHERE (\"Flg\" > 0 OR \"Flg\" < 0) AND (typeof(\"Flg\") IN ('integer', 'real') OR "
           "CAST(\"Flg\" AS NUMERIC) <> 0 OR lower(\"Flg\") IN ('true', 'yes'))");
    // The indexes that hold the mark go; those of the texts and the date stay with the mails.
    std::vector<std::string> mark_indexes;
    {
      Statement s = c.prepare(
          "SELECT DISTINCT l.name FROM pragma_index_list(?1) l, pragma_index_info(l.name) i WHERE i.name = 'Flg'");
      s.bind(1, Value(utf8::to_utf16(kMailTable)));
      while (s.step()) mark_indexes.emplace_back(s.column_bytes(0));
    }
    for (const std::string& index : mark_indexes) c.exec("DROP INDEX " + quote_identifier(utf8::to_utf16(index)));
    c.exec("ALTER TABLE " + mail + " DROP COLUMN \"Flg\"");
    // The view must read: a file whose mails the view cannot show stays as it was.
    c.exec("SELECT * FROM \"ログ\" LIMIT 0");
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    if (progress && !progress(watch.total, watch.total)) watch.stopped = true;
    if (watch.stopped) throw_error(err::kInvalidArgument, u"stopped");
    c.exec("COMMIT");
  } catch (const DbError&) {
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    c.forget_schema();
    if (watch.stopped) return LayoutConversion::Stopped;
    throw;
  }
  c.forget_schema();
  c.checkpoint_in_background();
  return LayoutConversion::Converted;
}

}  // namespace kel::db
