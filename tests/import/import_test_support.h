#pragma once
// Shared pieces of the import tests: temporary folders, a data file made from the template's SQL
// sources, a person with scripted answers, a progress view that records what it was shown.

#include <sqlite3.h>
#include <chrono>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/progress.h"
#include "core/user_interface.h"
#include "db/database.h"
#include "db/record_set.h"
#include "jcode/cp932.h"
#include "jcode/utf8.h"
#include "recording_progress_view.h"

namespace kel::testing {

namespace fs = std::filesystem;

// The source tree (a test folder without fixtures of its own has no data/ to climb out of).
inline const fs::path kSourceRoot = fs::path(KEL_SOURCE_DIR);

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "kelkel-import-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) path_ = made;
    if (path_.empty()) throw std::runtime_error("mkdtemp failed");
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_bytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An mbox at rest: written, then dated a minute back, so that its last mail is taken even when it
// does not end with an empty line (a file changed just now may still be being written).
inline void write_settled(const fs::path& path, std::string_view bytes) {
  write_bytes(path, bytes);
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(1));
}

// Text of the text model as Shift JIS bytes (for writing mail files from UTF-16 literals).
inline std::string sjis(std::u16string_view text) { return cp932::encode(text); }
inline std::string u8(std::u16string_view text) { return utf8::from_utf16(text); }

// Runs SQL into a database file (created when missing) with the SQLite C API.
inline void run_sql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + file.string());
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("SQL failed: " + message);
}

// A data file made as the build makes the template: the SQL sources of data/template in name
// order (made once per test program, then copied). With `with_formats` false only the schema
// (10_*) runs, for tests that write their own format rows.
inline fs::path build_template(const fs::path& file, bool with_formats) {
  std::vector<fs::path> sources;
  for (const auto& entry : fs::directory_iterator(kSourceRoot / "data" / "template"))
    if (entry.path().extension() == ".sql") sources.push_back(entry.path());
  std::sort(sources.begin(), sources.end());
  std::string sql = "PRAGMA synchronous = OFF;\n";
  for (const fs::path& source : sources) {
    if (!with_formats && source.filename().string().rfind("10_", 0) != 0) continue;
    sql += read_bytes(source) + "\n";
  }
  run_sql(file, sql);
  return file;
}

inline fs::path make_data_file(const fs::path& folder, const std::string& name = "Kel.mdb", bool with_formats = true) {
  static TempFolder templates;
  static const fs::path full = build_template(templates.path() / "Kel.org", true);
  static const fs::path schema_only = build_template(templates.path() / "schema.org", false);
  const fs::path file = folder / name;
  fs::copy_file(with_formats ? full : schema_only, file, fs::copy_options::overwrite_existing);
  return file;
}

// A person who answers questions from a script (then with `default_answer`) and remembers every
// message and question.
class ScriptedUi : public UserInterface {
 public:
  std::vector<std::u16string> messages;
  std::vector<std::u16string> questions;
  std::deque<Answer> answers;
  Answer default_answer = Answer::Yes;
  std::function<void()> on_events;

  void message(const std::u16string& text, MessageIcon = MessageIcon::None) override { messages.push_back(text); }
  Answer question(const std::u16string& text, Answer = Answer::Yes, MessageIcon = MessageIcon::None) override {
    questions.push_back(text);
    if (answers.empty()) return default_answer;
    Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<std::u16string> input(const std::u16string&, const std::u16string&, const std::u16string&) override {
    return std::nullopt;
  }
  void process_events() override {
    if (on_events) on_events();
  }
};

// One stored mail as the tests compare it.
struct StoredMail {
  std::u16string sender, date, recipient, cc, subject, body;
  std::int64_t formatno = 0;
};

inline std::vector<StoredMail> stored_mails(const fs::path& data_file) {
  db::Database db = db::Database::open(data_file);
  db::RecordSet set = db.open_record_set(u"ログ", db::RecordSetType::Table);
  std::vector<StoredMail> mails;
  for (set.move_first(); !set.eof(); set.move_next()) {
    StoredMail m;
    m.sender = set.text(u"差出人");
    m.date = set.text(u"日時");
    m.recipient = set.text(u"宛先");
    m.cc = set.text(u"ＣＣ");
    m.subject = set.text(u"件名");
    m.body = set.text(u"内容");
    const db::Value f = set.value(u"formatno");
    m.formatno = f.is_null() ? 0 : f.integer();
    mails.push_back(std::move(m));
  }
  db.close();
  return mails;
}

inline std::vector<std::string> file_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kel::testing
