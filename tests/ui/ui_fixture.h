#pragma once
// The desktop program over a temporary program home: KELKEL_HOME and XDG_CONFIG_HOME point into a
// fresh folder, the built template lies in the home, and every dialog is answered by a script.

#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>
#include "ui/frame/mdi_form.h"

#include "ui/browser/body_view.h"
#include "ui/browser/field_box.h"
#include "ui/browser/log_window.h"
#include "ui/dialogs/dialogs.h"

class QWidget;

namespace kel::ui::test {

namespace fs = std::filesystem;

struct Mail {
  std::u16string sender;
  std::u16string date;  // "yyyy/mm/dd h:n:ss" or empty
  std::u16string to;
  std::u16string cc;
  std::u16string subject;
  std::u16string body;
};

// A few Japanese mails.
std::vector<Mail> japanese_mails();

// Creates `file` from the template (when missing) and adds the mails.
void add_mails(const fs::path& file, const std::vector<Mail>& mails);
// Adds `count` generated mails in one statement (subject "件名 n", sender "user n").
void add_generated_mails(const fs::path& file, int count);
// Every row of "ログ" in ID order, each column as SQLite quotes it (exact, with types).
std::vector<std::string> dump_rows(const fs::path& file);
// A text of the file's "ログ" row with that ID, column by name ("" for Null).
std::u16string stored_text(const fs::path& file, std::int64_t id, const std::string& column);

// Types text as key events carrying it (QTest::keyClicks handles ASCII only).
void type_text(QWidget* widget, const QString& text);
void press_key(QWidget* widget, int key);

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  fs::path home_dir() const { return root_ / "home"; }
  fs::path config_dir() const { return root_ / "config"; }
  fs::path data_dir() const { return home_dir() / "data"; }
  fs::path transfer_dir() const { return home_dir() / "kelkel"; }
  fs::path data_file(const std::string& name) const { return data_dir() / name; }
  void copy_template();

  // Frame load, show, activation. Returns the result of the load.
  bool start();
  // Closes the frame as the close box does (the shut-down runs) and drops it.
  void stop();
  bool restart() {
    stop();
    return start();
  }

  frame::MDIForm1* frame() const { return frame_.get(); }
  LogWindow* log() const { return frame_->log(); }
  QString caption() const;

  fs::path root_;
  DialogScript script_;
  std::unique_ptr<frame::MDIForm1> frame_;
};

}  // namespace kel::ui::test
