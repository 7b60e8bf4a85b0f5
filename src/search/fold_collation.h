#pragma once
// The equality of mode ＝: a field equals the term when their folded forms (search/fold.h) are
// equal over the whole value, whatever the case check box says, as the legacy engine's text
// comparison ignored letter case, width and kana. It is an SQLite collating sequence on the data
// file's connection, named in the filter's SQL (db::RecordSet::set_filter).

#include "db/connection.h"

namespace kel::search {

inline constexpr const char* kFoldCollation = "kel_fold";

// Registers kFoldCollation on the connection (again is harmless).
void install_FoldCollation(db::Connection& connection);

}  // namespace kel::search
