/*
 * Folds two UTF-8 values to UTF-16, orders them by code unit, and registers that comparison with
 * SQLite.
 */
#include "search/fold_collation.h"

#include <string>
#include <string_view>

#include "search/fold.h"

namespace kel::search {
namespace {

// SQLite gives lengths in bytes and promises no terminator, so the views use the lengths; values
// of unequal length can still compare as 0.
int compare_Folded(void*, int a_bytes, const void* a, int b_bytes, const void* b) {
  std::u16string fa, fb;
  fold_AppendUtf8(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(a_bytes)), fa);
  fold_AppendUtf8(std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(b_bytes)), fb);
  return fa.compare(fb);
}

}  // namespace

void install_FoldCollation(db::Connection& connection) {
  const int rc =
      sqlite3_create_collation_v2(connection.handle(), kFoldCollation, SQLITE_UTF8, nullptr, compare_Folded, nullptr);
  if (rc != SQLITE_OK) connection.fail(rc);
}

}  // namespace kel::search
