#include "search/matcher.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "db/criteria.h"
#include "db/db_error.h"
#include "jcode/utf8.h"
#include "search/fold.h"

namespace kel::search {
namespace {

// Comparing bytes is enough for UTF-8: a lead byte never looks like a continuation byte, so a
// match cannot begin inside a character.
bool contains(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  return memmem(text.data(), text.size(), word.data(), word.size()) != nullptr;
}

bool contains(std::u16string_view text, std::u16string_view word) {
  return word.size() <= text.size() && text.find(word) != std::u16string_view::npos;
}

bool is_mark(char16_t c) { return c == 0x3099 || c == 0x309A || c == 0xFF9E || c == 0xFF9F; }

// Folding works character by character except that a voiced mark joins the character before it.
// So where a text holds the term as typed, its folded form holds the folded term, unless a mark
// inside the text joins across the term's edge: the term starts with a mark, or ends with a
// character that a mark after it would join.
bool found_as_typed_proves_hit(std::u16string_view term) {
  if (term.empty() || is_mark(term.front())) return false;
  for (char16_t mark : {u'\u3099', u'\u309A', u'\uFF9E', u'\uFF9F'}) {
    // Two units left means the mark stayed separate. If the pair folds to one, a text with that
    // mark after the term holds a joined character where the folded term has the plain one.
    if (fold_Text(std::u16string{term.back(), mark}).size() != 2) return false;
  }
  return true;
}

}  // namespace

RecordMatcher::RecordMatcher(const db::TableInfo& table, const Conditions& conditions, std::size_t setsw, int chk_and,
                             int chk_or, bool fold)
    : and_(chk_and == -1), or_(chk_or == -1), fold_(fold), start_value_(chk_and == -1 ? 1 : 0) {
  setsw = std::min(setsw, conditions.size());
  std::vector<int> schema_index;
  for (std::size_t i = 0; i < setsw; ++i) {
    const Condition& c = conditions[i];
    if (c.term.empty()) continue;
    const int field = table.schema.find(c.field);
    if (field < 0) db::throw_error(db::err::kItemNotFound, c.field);
    auto it = std::find(schema_index.begin(), schema_index.end(), field);
    const int column = static_cast<int>(it - schema_index.begin());
    if (it == schema_index.end()) {
      schema_index.push_back(field);
      const db::FieldInfo& info = table.schema.fields[field];
      columns_.push_back({&info, info.type == db::FieldType::Text || info.type == db::FieldType::Memo});
      if (!select_list_.empty()) select_list_ += ", ";
      select_list_ += db::quote_identifier(info.name);
    }
    Term t;
    t.column = column;
    if (fold_) {
      t.text = fold_Text(c.term);
      if (columns_[column].stored_as_text && found_as_typed_proves_hit(c.term)) {
        t.as_typed = utf8::from_utf16(c.term);
        if (utf8::to_utf16(t.as_typed) != c.term) t.as_typed.clear();  // a lone surrogate has no bytes of its own
      }
      if (columns_[column].stored_as_text) {
        auto finder = std::make_shared<const FoldedFinder>(t.text);
        if (finder->usable()) t.finder = std::move(finder);
      }
    } else {
      t.text = fold_TwinText(c.term);
      t.utf8 = utf8::from_utf16(t.text);
      // Without a twin in the term the stored bytes are compared as they are: only twins differ
      // from their one form, and a term without any matches neither.
      if (std::any_of(c.term.begin(), c.term.end(), has_Twin)) columns_[column].twins = true;
    }
    terms_.push_back(std::move(t));
  }
  ready_.resize(columns_.size());
  folded_.resize(columns_.size());
  exact_.resize(columns_.size());
}

bool RecordMatcher::prepare(const db::Statement& row, int first, int c) {
  if (ready_[c] != 0) return ready_[c] == 1;
  const int column = first + c;
  if (row.column_is_null(column)) {
    ready_[c] = 2;
    return false;
  }
  const Column& col = columns_[c];
  if (col.stored_as_text) {
    if (fold_) {
      folded_[c].clear();
      folded_[c].reserve(row.column_bytes(column).size());
      fold_AppendUtf8(row.column_bytes(column), folded_[c]);
    } else if (col.twins) {
      fold_TwinsUtf8(row.column_bytes(column), exact_[c]);
    } else {
      exact_[c].assign(row.column_bytes(column));
    }
  } else {
    const std::u16string text = row.column_value(column, *col.field).to_text();
    if (fold_) {
      folded_[c].clear();
      fold_Append(text, folded_[c]);
    } else {
      exact_[c] = utf8::from_utf16(fold_TwinText(text));
    }
  }
  ready_[c] = 1;
  return true;
}

int RecordMatcher::hit(const db::Statement& row, int first) {
  // Without this reset, the previous row's text would answer for this one.
  std::fill(ready_.begin(), ready_.end(), 0);
  int value = start_value_;
  for (const Term& t : terms_) {
    bool found = false;
    // A miss here proves nothing, since the text may hold the term in another form that folds
    // alike; the finder or the folded text then decides.
    if (!t.as_typed.empty() && !row.column_is_null(first + t.column) &&
        contains(row.column_bytes(first + t.column), t.as_typed)) {
      found = true;  // the common case, without folding the whole text
    } else if (t.finder) {
      const int column = first + t.column;
      found = !row.column_is_null(column) && t.finder->found_in(row.column_bytes(column));
    } else if (prepare(row, first, t.column)) {
      found = fold_ ? contains(folded_[t.column], t.text) : contains(exact_[t.column], t.utf8);
    }
    if (found && or_) return 1;
    if (!found && and_) return 0;
  }
  // Reached when no term settled it: AND missed none (1), OR found none (0). Without any terms the
  // start value stands too.
  return value;
}

}  // namespace kel::search
