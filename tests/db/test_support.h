#pragma once
// Shared pieces of the data-file tests: temporary folders, data files made from the built
// template, and a scripted person behind kel::UserInterface.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/user_interface.h"
#include "corpus.h"
#include "db/database.h"
#include "jcode/utf8.h"

namespace kel::db::test {

namespace fs = std::filesystem;

inline fs::path template_file() { return fs::path(KEL_TEMPLATE_FILE); }
inline fs::path jet_corpus() { return corpus::file("jet"); }

// The first page of a legacy desktop-database file as far as a reader of its header looks: the
// magic text and the version byte (0 for Jet 3, 1 for Jet 4), then zeros.
inline std::string jet_header(char version) {
  std::string page(4096, '\0');
  page.replace(0, 20, std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20));
  page[0x14] = version;
  return page;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kel_db_test_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  std::u16string u16(const std::string& name = "") const {
    return utf8::to_utf16((name.empty() ? path_ : path_ / name).string());
  }

 private:
  fs::path path_;
};

inline fs::path copy_template(const fs::path& target) {
  fs::create_directories(target.parent_path());
  fs::copy_file(template_file(), target);
  return target;
}

inline void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One mail row for tests.
struct Mail {
  std::u16string sender, date, to, cc, subject, body;
  bool flag = false;
};

inline void add_mail(RecordSet& set, const Mail& m) {
  set.add_new();
  if (!m.sender.empty()) set.set_value(u"差出人", Value(m.sender));
  if (!m.date.empty()) set.set_value(u"日時", Value(m.date));
  if (!m.to.empty()) set.set_value(u"宛先", Value(m.to));
  if (!m.cc.empty()) set.set_value(u"ＣＣ", Value(m.cc));
  if (!m.subject.empty()) set.set_value(u"件名", Value(m.subject));
  if (!m.body.empty()) set.set_value(u"内容", Value(m.body));
  set.set_value(u"Flg", Value(m.flag));
  set.set_value(u"formatno", Value(1));
  set.update();
}

// The person: answers come from queues; every message, question and prompt is kept.
class ScriptedUi : public UserInterface {
 public:
  std::vector<std::u16string> messages;
  std::vector<std::u16string> questions;
  std::vector<std::u16string> prompts;
  std::deque<Answer> answers;
  std::deque<std::optional<std::u16string>> inputs;

  void message(const std::u16string& text, MessageIcon) override { messages.push_back(text); }
  Answer question(const std::u16string& text, Answer default_answer, MessageIcon) override {
    questions.push_back(text);
    if (answers.empty()) return default_answer;
    Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<std::u16string> input(const std::u16string& prompt, const std::u16string&,
                                      const std::u16string&) override {
    prompts.push_back(prompt);
    if (inputs.empty()) return std::nullopt;
    auto a = inputs.front();
    inputs.pop_front();
    return a;
  }
};

}  // namespace kel::db::test
