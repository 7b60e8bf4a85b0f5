#pragma once
// MDIForm1, the frame window: it loads the settings, places itself, holds the record browser
// `Log` as its one child filling it (with the browser's menus and toolbar), and runs the shut-down
// when it is closed: by "終了(&X)", the close box, the session manager or SIGTERM/SIGHUP.

#include <QMainWindow>
#include <QRect>
#include <memory>

#include "app/app_settings.h"
#include "app/display_config.h"
#include "app/program_home.h"

class QMenu;

namespace kel::ui {
class LogWindow;
}

namespace kel::frame {

class MDIForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit MDIForm1(ProgramHome home, QWidget* parent = nullptr);
  ~MDIForm1() override;

  // The frame load: settings, position, then the browser load. false when the program must end
  // (the template is missing); nothing has been saved then.
  bool load();

  ui::LogWindow* log() const { return log_; }
  const ProgramHome& home() const { return home_; }
  AppSettings& settings() { return settings_; }
  DisplayConfig& display() { return display_; }
  bool shut_down_done() const { return shutDown_; }
  // Closing was asked for while a long run worked; the frame closes when the run has ended.
  bool close_pending() const { return closeAfterRun_; }

  // How long a window manager gets to maximise or restore the frame before it does so itself.
  static constexpr int kWindowManagerGraceMs = 300;

  // The shut-down steps, run once: the frame's part (position, first save, other windows closed),
  // then the browser's (recent list, second save, data file closed).
  void shut_down();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void add_MnemonicShortcut(QMenu* menu);
  void set_FullScreen(bool on);
  // Gives the frame the screen's available area (on) or its earlier place (off) when the window
  // system left it as it was.
  void complete_FullScreen(bool on);

  ProgramHome home_;
  AppSettings settings_;
  DisplayConfig display_;
  ui::LogWindow* log_ = nullptr;
  bool shown_ = false;
  bool shutDown_ = false;
  bool closeAfterRun_ = false;  // closing was asked for during a long run
  QRect normalGeometry_;        // the frame's place before "全画面表示(&F)" maximised it
};

}  // namespace kel::frame
