#pragma once
// The decision of one record: the conditions of a search compiled against the table, and the
// AND / OR evaluation over the field texts of a row read by SQL.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "search/conditions.h"
#include "search/folded_find.h"

namespace kel::search {

class RecordMatcher {
 public:
  // `setsw`: how many of `conditions` take part. Throws db::DbError err::kItemNotFound for a field
  // the table lacks.
  RecordMatcher(const db::TableInfo& table, const Conditions& conditions, std::size_t setsw, int chk_and, int chk_or,
                bool fold);

  // The columns to select, quoted and joined by ", " (one per field the conditions name).
  const std::string& select_list() const { return select_list_; }
  std::size_t column_count() const { return columns_.size(); }

  // The hit value (0 or 1) of the row `row` stands on; the fields are its columns from `first`.
  int hit(const db::Statement& row, int first);

  bool folds() const { return fold_; }

 private:
  struct Term {
    int column = 0;       // index into columns_
    std::u16string text;  // folded when folding
    std::string utf8;     // exact search on the stored bytes (twins in their one form)
    // Folding: the term as typed, when finding it in the stored bytes proves a hit (it neither
    // starts with a voiced mark nor ends with a character a following mark would join).
    std::string as_typed;
    // Folding, a field stored as text: finds the folded term in the stored bytes (when usable).
    std::shared_ptr<const FoldedFinder> finder;
  };
  struct Column {
    const db::FieldInfo* field = nullptr;
    bool stored_as_text = false;  // the stored UTF-8 is what the field's text is
    // Exact search: a term holds a twin, so the stored twins are read in their one form.
    bool twins = false;
  };
  // The text of column c for the current row, prepared at most once per row.
  bool prepare(const db::Statement& row, int first, int c);

  std::vector<Column> columns_;
  std::vector<Term> terms_;
  std::string select_list_;
  bool and_ = false, or_ = false, fold_ = false;
  int start_value_ = 0;

  // Per-row state.
  std::vector<std::uint8_t> ready_;  // 0 not yet, 1 text, 2 Null
  std::vector<std::u16string> folded_;
  std::vector<std::string> exact_;
};

}  // namespace kel::search
