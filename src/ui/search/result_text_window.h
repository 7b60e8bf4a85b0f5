#pragma once
// A plain read-only window that shows a result list (in the colours of the area "検索結果"), for
// as long as no text editor window takes the list.

#include <QPlainTextEdit>

namespace kel {
struct DisplayConfig;
}

namespace kel::ui {

class ResultTextWindow : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit ResultTextWindow(QWidget* frame);
  void show_List(const QString& text, const DisplayConfig& display);
};

}  // namespace kel::ui
