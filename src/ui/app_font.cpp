/*
 * Gives the whole application a 9-point font in the first installed family of a preference list.
 */
#include "ui/app_font.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace kel::ui {

void set_ApplicationFont() {
  // Starting from the current font keeps its family when none of the listed ones is installed.
  QFont font = QApplication::font();
  const QStringList families = QFontDatabase::families();
  for (const char* family : {"IPAGothic", "IPAPGothic", "Noto Sans CJK JP"}) {
    if (families.contains(QString::fromLatin1(family))) {
      font.setFamilies({QString::fromLatin1(family)});
      break;
    }
  }
  font.setPointSize(9);
  QApplication::setFont(font);
}

}  // namespace kel::ui
