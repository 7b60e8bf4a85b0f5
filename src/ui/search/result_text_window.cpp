/*
 * Shows a result list as unwrapped, read-only text, setting the colours afresh from the display
 * settings each time a list is given.
 */
#include "ui/search/result_text_window.h"

#include "app/display_config.h"

namespace kel::ui {
namespace {

QColor colour_of(std::uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

}  // namespace

ResultTextWindow::ResultTextWindow(QWidget* frame) : QPlainTextEdit(frame) {
  // Without this flag a widget with a parent would be drawn inside it instead of as a separate
  // window.
  setWindowFlags(Qt::Window);
  setObjectName(QStringLiteral("ResultTextWindow"));
  setWindowTitle(QStringLiteral("検索結果一覧"));
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  resize(720, 480);
}

void ResultTextWindow::show_List(const QString& text, const DisplayConfig& display) {
  QPalette p = palette();
  p.setColor(QPalette::Base, colour_of(display.background(kAreaResult)));
  p.setColor(QPalette::Text, colour_of(display.text_colour(kAreaResult)));
  setPalette(p);
  setPlainText(text);
}

}  // namespace kel::ui
