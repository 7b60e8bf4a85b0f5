// The browser's tool and help commands: the code conversion window, the support page and the
// version window.

#include "shell/open_address.h"
#include "ui/browser/log_window.h"
#include "ui/convert/cnv_window.h"
#include "ui/shell/desktop_opener.h"
#include "ui/shell/splash_window.h"

namespace kel::ui {

void LogWindow::menu_cnv_Click() {
  if (cnv_ == nullptr) cnv_ = new CnvWindow(display_, window());
  show_CnvWindow(cnv_, window());
}

void LogWindow::menu_saport_Click() {
  DesktopOpener opener = desktop_Opener();
  open_Address(dialogs_, opener, settings_.HomeADR);
}

void LogWindow::menu_ver_Click() { show_Splash(this); }

CnvWindow* LogWindow::cnv_window() const { return cnv_; }

}  // namespace kel::ui
