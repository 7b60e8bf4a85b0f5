// The browser's tool and help commands: the code conversion window, the support page and the
// version window.

#include <QFont>
#include <QPlainTextEdit>

#include "shell/open_address.h"
#include "shell/read_me.h"
#include "ui/browser/log_window.h"
#include "ui/convert/cnv_window.h"
#include "ui/editor/editor_window.h"
#include "ui/shell/desktop_opener.h"
#include "ui/shell/splash_window.h"

namespace kel::ui {

void LogWindow::menu_cnv_Click() {
  // While cnv_ is set, the command reuses that window and brings it to the front; only a null cnv_
  // makes a new one, with this window's top-level window as its Qt parent.
  if (cnv_ == nullptr) cnv_ = new CnvWindow(display_, window());
  show_CnvWindow(cnv_, window());
}

void LogWindow::menu_saport_Click() {
  DesktopOpener opener = desktop_Opener();
  open_Address(dialogs_, opener, settings_.HomeADR);
}

void LogWindow::menu_ver_Click() { show_Splash(this); }

CnvWindow* LogWindow::cnv_window() const { return cnv_; }

void LogWindow::menu_readme_Click() {
  const std::u16string path = home_.readme_path();
  const std::optional<std::u16string> text = read_ReadMe(path);
  // An unreadable file ends in a message that names the path, and no editor is opened.
  if (!text) {
    dialogs_.message(u"ReadMe.txt を読めません。\r\n" + path, MessageIcon::Exclamation);
    return;
  }
  Editor* editor = show_Text(display_, window(), QString::fromStdU16String(*text));
  editor->setWindowTitle(QStringLiteral("ReadMe.txt"));
  // A fixed-pitch Japanese font.
  QFont font = editor->text_view()->font();
  // Changing a copy of the view's own font keeps its size. Qt tries the families in this order;
  // the TypeWriter hint steers it to a fixed-pitch font when none is installed.
  font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("Noto Sans Mono CJK JP"),
                    QStringLiteral("IPAGothic"), QStringLiteral("monospace")});
  font.setStyleHint(QFont::TypeWriter);
  editor->text_view()->setFont(font);
}

}  // namespace kel::ui
