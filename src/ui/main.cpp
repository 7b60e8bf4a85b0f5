// kelkel: the desktop program.

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <cstdio>
#include <cstdlib>

#include "app/program_home.h"
#include "ui/app_font.h"
#include "ui/frame/mdi_form.h"
#include "ui/frame/session_end.h"
#include "ui/qt_translations.h"

namespace {

// True when Qt has somewhere to show windows: an explicit platform, an X display or Wayland.
bool display_available() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') return true;
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (!display_available()) {
    std::fprintf(stderr, "kelkel: no display (DISPLAY and WAYLAND_DISPLAY are not set); use kelkel-cli without one\n");
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kelkel"));
  // No display name: the window system would append it to every window title ("KelKel [ name ]  — KelKel").
  kel::ui::set_ApplicationFont();
  kel::ui::load_QtTranslations();  // without them the standard dialogs stay in English

  const kel::ProgramHome home = kel::program_home();
  kel::make_ProgramHome(home);  // the first start; a failure shows up as missing folders
  kel::frame::MDIForm1 frame(home);
  kel::frame::install_SessionEndHandlers(&frame);
  if (!frame.load()) return 1;  // the template is missing: its message was shown, nothing saved
  frame.show();
  kel::frame::frame_Shown();
  return app.exec();
}
