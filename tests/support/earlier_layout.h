#pragma once
// Data files of the earlier layout (the mails with their mark "Flg" in the table "ログ"), as every
// file was written before the marks got a table of their own: the earlier schema
// (earlier_layout_schema.sql) with the template's other SQL sources (formats, originals).

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kel::test {

inline std::string earlier_read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs SQL on a file with the sqlite3 library alone (triggers on, as another program runs).
inline void earlier_run_sql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("SQL failed: " + message);
}

// Makes `target` (which must not exist) a data file of the earlier layout, without mails.
inline std::filesystem::path make_earlier_layout_file(const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  const fs::path root(KEL_SOURCE_DIR);
  std::string sql = earlier_read_text(root / "tests" / "support" / "earlier_layout_schema.sql");
  std::vector<fs::path> sources;
  for (const auto& entry : fs::directory_iterator(root / "data" / "template"))
    if (entry.path().extension() == ".sql" && entry.path().filename().string().rfind("10_", 0) != 0)
      sources.push_back(entry.path());
  std::sort(sources.begin(), sources.end());
  for (const fs::path& source : sources) sql += "\n" + earlier_read_text(source);
  earlier_run_sql(target, sql);
  return target;
}

}  // namespace kel::test
