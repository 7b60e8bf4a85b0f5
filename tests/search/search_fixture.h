#pragma once
// A data file with mails, the scripted person, a progress view that records the panel's calls and
// can press STOP, and the plain scan the search must agree with.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/progress.h"
#include "db/database.h"
#include "earlier_layout.h"
#include "search/conditions.h"
#include "search/fold.h"
#include "test_support.h"

namespace kel::search::test {

using db::test::Mail;
using db::test::ScriptedUi;
using db::test::TempDir;

class RecordingView : public ProgressView {
 public:
  std::vector<std::int32_t> shown;  // totals of show_panel
  int hidden = 0;
  int events = 0;
  int stop_at_event = -1;              // presses STOP at this call of process_events
  std::vector<std::u16string> labels;  // every label set, in order ("" when one was cleared)
  // Bar values with the label that stood when they were set.
  std::vector<std::pair<std::u16string, std::int32_t>> values;

  void show_panel(std::int32_t total) override { shown.push_back(total); }
  void set_bar_value(std::int32_t value) override {
    values.emplace_back(labels.empty() ? std::u16string() : labels.back(), value);
  }
  void set_time_text(const std::u16string&) override {}
  void set_label(const std::u16string& text) override { labels.push_back(text); }
  void hide_panel() override { ++hidden; }
  void process_events() override {
    if (events++ == stop_at_event) stopFlag.store(1);
  }
  // The values set while `label` stood, leaving out the 0 of a start.
  std::vector<std::int32_t> values_under(std::u16string_view label) const {
    std::vector<std::int32_t> out;
    for (const auto& [l, v] : values)
      if (l == label && v > 0) out.push_back(v);
    return out;
  }
};

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db::test::copy_template(dir_ / "Kel.mdb");
    data_ = db::Database::open(dir_ / "Kel.mdb");
    base_ = data_.open_record_set(u"ログ");
  }

  // The data file of the test made anew with the earlier layout (the marks in the column "Flg").
  void use_earlier_layout() {
    base_.close();
    data_.close();
    std::filesystem::remove(dir_ / "Kel.mdb");
    kel::test::make_earlier_layout_file(dir_ / "Kel.mdb");
    data_ = db::Database::open(dir_ / "Kel.mdb");
    base_ = data_.open_record_set(u"ログ");
  }

  void add(const std::vector<Mail>& mails) {
    db::Transaction t(data_);
    for (const Mail& m : mails) db::test::add_mail(base_, m);
    t.commit();
    base_ = data_.open_record_set(u"ログ");
  }

  // Flg of every record in ID order.
  std::vector<int> marks() {
    std::vector<int> out;
    db::RecordSet all = data_.open_record_set(u"ログ");
    for (all.move_first(); all.has_current(); all.move_next()) out.push_back(all.value(u"Flg").boolean() ? 1 : 0);
    return out;
  }

  // IDs of the records of a view opened from the base set.
  std::vector<std::int64_t> view_ids() {
    std::vector<std::int64_t> out;
    db::RecordSet view = base_.open_record_set();
    for (view.move_first(); view.has_current(); view.move_next()) out.push_back(view.value(u"ID").integer());
    return out;
  }

  TempDir dir_;
  db::Database data_;
  db::RecordSet base_;
  ScriptedUi ui_;
  RecordingView view_;
  ProgressBar bar_{view_};
};

// The marks the rules give, worked out over the values read one by one (the independent scan). The
// exact search folds the twins alone.
inline std::vector<int> plain_scan(db::Database& data, const Conditions& conditions, bool and_mode, bool fold) {
  std::vector<int> out;
  db::RecordSet all = data.open_record_set(u"ログ");
  for (all.move_first(); all.has_current(); all.move_next()) {
    int hit = and_mode ? 1 : 0;
    for (const Condition& c : conditions) {
      if (c.term.empty()) continue;
      const db::Value v = all.value(c.field);
      bool found = false;
      if (!v.is_null()) {
        const std::u16string text = v.to_text();
        found = fold ? fold_Text(text).find(fold_Text(c.term)) != std::u16string::npos
                     : fold_TwinText(text).find(fold_TwinText(c.term)) != std::u16string::npos;
      }
      if (found && !and_mode) {
        hit = 1;
        break;
      }
      if (!found && and_mode) {
        hit = 0;
        break;
      }
    }
    out.push_back(hit);
  }
  return out;
}

}  // namespace kel::search::test
