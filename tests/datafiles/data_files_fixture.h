#pragma once
// A program home (with the built template) and a data folder in a temporary folder, the settings
// that point at them, and the lifecycle driven by a scripted person.

#include <memory>

#include "app/app_settings.h"
#include "app/program_home.h"
#include "datafiles/data_files.h"
#include "test_support.h"

namespace kel::datafiles::test {
using namespace kel::db;
using namespace kel::db::test;

class DataFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "data");
    copy_template(dir_ / "home" / "Kel.org");
    home_ = program_home_at(dir_.u16("home"));
    settings_ = default_AppSettings(home_);
    settings_.DataHld = dir_.u16("data") + u"/";
    files_ = std::make_unique<DataFiles>(ui_, settings_, home_);
    files_->on_clear_search = [this] { ++searches_cleared_; };
  }

  std::u16string data_path(const std::string& name) const { return settings_.DataHld + utf8::to_utf16(name); }
  fs::path data_fs(const std::string& name) const { return dir_ / "data" / name; }

  // A data file in the data folder holding `count` mails.
  void make_data_file(const std::string& name, int count = 3) {
    copy_template(data_fs(name));
    Database db = Database::open(data_fs(name));
    Transaction t(db);
    RecordSet set = db.open_record_set(u"ログ", RecordSetType::Table);
    for (int i = 0; i < count; ++i) {
      std::u16string n = utf8::to_utf16(std::to_string(i));
      add_mail(set, {u"from" + n + u"@example.jp", u"2001/02/03 4:05:06", u"to@example.jp", u"", u"件名 " + n,
                     std::u16string(1500, u'本') + n, false});
    }
    t.commit();
  }

  std::int64_t row_count(const fs::path& path) {
    Database db = Database::open(path, OpenOptions{.read_only = true});
    return db.open_record_set(u"ログ").record_count();
  }

  TempDir dir_;
  ScriptedUi ui_;
  ProgramHome home_;
  AppSettings settings_;
  std::unique_ptr<DataFiles> files_;
  int searches_cleared_ = 0;
};

}  // namespace kel::datafiles::test
