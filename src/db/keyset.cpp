// Building a dynaset's keyset: the row ids that pass its criteria, in its order. The sorts read
// only indexes ("SELECT rowid" is answered from the smallest index, a key order from the key's
// index), so a million mails are ordered without reading their bodies.

#include <algorithm>
#include <cstring>
#include <numeric>

#include "db/record_set_impl.h"

namespace kel::db {

namespace {

// The row ids of a table that pass the criteria, in no particular order.
std::vector<std::int64_t> collect_unordered(Connection& c, const TableInfo& table, const CompiledCriteria& criteria) {
  std::vector<std::int64_t> ids;
  // The marked rows alone ("[Flg] = true" with the marks in a table of their own): the ids of the
  // narrow table, without a look at the rows.
  if (criteria.terms.size() == 1 && criteria.terms[0].field == table.mark_field && table.mark_field >= 0 &&
      criteria.terms[0].value.kind() == Value::Kind::Boolean && criteria.terms[0].value.boolean()) {
    c.collect_ids("SELECT kel_collect_ids(\"id\") FROM " + table.mark_table, {}, ids);
    return ids;
  }
  c.collect_ids("SELECT kel_collect_ids(rowid) FROM " + table.quoted_name + where_clause(criteria), criteria.params,
                ids);
  return ids;
}

std::vector<std::int64_t> collect(Connection& c, const std::string& sql, const std::vector<Value>& params) {
  std::vector<std::int64_t> ids;
  Statement s = c.prepare(sql);
  s.bind_all(params);
  while (s.step()) ids.push_back(s.column_int64(0));
  return ids;
}

// Sorts ids that come as a few ascending runs (an index scan gives one run per key value) by
// merging the runs, or with a plain sort when there are many.
void sort_ids(std::vector<std::int64_t>& ids) {
  std::vector<std::size_t> run_starts{0};
  for (std::size_t i = 1; i < ids.size(); ++i)
    if (ids[i] < ids[i - 1]) {
      run_starts.push_back(i);
      if (run_starts.size() > 8) {
        std::sort(ids.begin(), ids.end());
        return;
      }
    }
  for (std::size_t r = 1; r < run_starts.size(); ++r) {
    std::size_t end = r + 1 < run_starts.size() ? run_starts[r + 1] : ids.size();
    std::inplace_merge(ids.begin(), ids.begin() + run_starts[r], ids.begin() + end);
  }
}

// The ids in the order of one key column, descending, equal keys by ascending id: the index read
// backwards (descending ids within equal keys), each run of equal keys turned round.
std::vector<std::int64_t> descending_by_key(Connection& c, const TableInfo& table, const std::string& key,
                                            const CompiledCriteria& criteria) {
  std::vector<std::int64_t> ids;
  Statement s = c.prepare("SELECT rowid, " + key + " FROM " + table.quoted_name + where_clause(criteria) +
                          " ORDER BY " + key + " DESC, rowid DESC");
  s.bind_all(criteria.params);
  std::string previous;
  int previous_type = -1;
  std::size_t run_start = 0;
  while (s.step()) {
    int type = sqlite3_column_type(s.handle(), 1);
    std::string_view bytes = type == SQLITE_NULL ? std::string_view() : s.column_bytes(1);
    if (type != previous_type || bytes != previous) {
      std::reverse(ids.begin() + run_start, ids.end());
      run_start = ids.size();
      previous.assign(bytes);
      previous_type = type;
    }
    ids.push_back(s.column_int64(0));
  }
  std::reverse(ids.begin() + run_start, ids.end());
  return ids;
}

// Keeps the ids of `ordered` that are in `hits`, in their order.
void keep_hits(std::vector<std::int64_t>& ordered, std::vector<std::int64_t> hits) {
  std::sort(hits.begin(), hits.end());
  const std::int64_t max_id = hits.empty() ? 0 : hits.back();
  if (!hits.empty() && hits.front() >= 0 && max_id < (std::int64_t{1} << 28)) {
    std::vector<bool> member(static_cast<std::size_t>(max_id) + 1);
    for (std::int64_t id : hits) member[id] = true;
    std::erase_if(ordered, [&](std::int64_t id) { return id < 0 || id > max_id || !member[id]; });
  } else {
    std::erase_if(ordered, [&](std::int64_t id) { return !std::binary_search(hits.begin(), hits.end(), id); });
  }
}

std::int64_t single_number(Connection& c, const std::string& sql) {
  Statement s = c.prepare(sql);
  s.step();
  return s.column_int64(0);
}

std::int64_t largest_id(Connection& c, const TableInfo& table) {
  return single_number(c, "SELECT max(rowid) FROM " + table.quoted_name);
}

// Every row id of a table in ascending order without reading them one by one when they form one
// unbroken range (an archive nobody deleted from): the engine counts pages, not rows, for
// count(*), and finds the smallest and largest id in its b-tree. Empty when they do not.
std::vector<std::int64_t> unbroken_range(Connection& c, const TableInfo& table) {
  const std::int64_t count = single_number(c, "SELECT count(*) FROM " + table.quoted_name);
  if (count == 0) return {};
  const std::int64_t first = single_number(c, "SELECT min(rowid) FROM " + table.quoted_name);
  const std::int64_t last = largest_id(c, table);
  if (last - first + 1 != count) return {};
  std::vector<std::int64_t> ids(static_cast<std::size_t>(count));
  std::iota(ids.begin(), ids.end(), first);
  return ids;
}

}  // namespace

std::vector<std::int64_t> build_keyset(Connection& c, const TableInfo& table, const CompiledCriteria& criteria,
                                       const CompiledSort& order) {
  const TableSchema& schema = table.schema;
  const bool by_row_id = order.terms.empty() || (order.terms.size() == 1 && schema.fields[order.terms[0].field].row_id);
  if (by_row_id) {
    std::vector<std::int64_t> ids;
    if (criteria.empty()) ids = unbroken_range(c, table);
    if (ids.empty()) {
      ids = collect_unordered(c, table, criteria);
      sort_ids(ids);
    }
    if (!order.terms.empty() && order.terms[0].descending) std::reverse(ids.begin(), ids.end());
    return ids;
  }
  if (order.terms.size() > 1)
    return collect(c,
                   "SELECT rowid FROM " + table.quoted_name + where_clause(criteria) + " ORDER BY " + order.order_sql,
                   criteria.params);

  const SortTerm& term = order.terms[0];
  const std::string key = column_sql(schema.fields[term.field]);
  auto ordered_rows = [&](const CompiledCriteria& where) {
    if (term.descending) return descending_by_key(c, table, key, where);
    return collect(c, "SELECT rowid FROM " + table.quoted_name + where_clause(where) + " ORDER BY " + key + ", rowid",
                   where.params);
  };
  if (criteria.empty()) return ordered_rows(criteria);

  // With criteria: few hits (under 1/64 of the rows) are sorted by the engine, which reads each
  // hit's key from its row; more are picked out of the key's index order.
  std::vector<std::int64_t> hits = collect_unordered(c, table, criteria);
  if (hits.empty()) return hits;
  if (static_cast<std::int64_t>(hits.size()) * 64 < largest_id(c, table)) return ordered_rows(criteria);
  std::vector<std::int64_t> ordered = ordered_rows(CompiledCriteria{});
  keep_hits(ordered, std::move(hits));
  return ordered;
}

}  // namespace kel::db
