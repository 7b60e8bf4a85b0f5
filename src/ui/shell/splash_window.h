#pragma once
// The splash window: the program's name and version, topmost, gone two seconds after it appeared.

#include <QWidget>

class QTimer;

namespace kel::ui {

class SplashWindow : public QWidget {
  Q_OBJECT
 public:
  explicit SplashWindow(QWidget* parent = nullptr);

  static constexpr int kShowMs = 2000;
  QTimer* timer() const { return timer_; }
  // "Version x.y" of the build.
  static QString version_text();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QTimer* timer_ = nullptr;
};

// The version command: a splash window centred over `browser` (left and top at least 0), shown
// without making it modal. It deletes itself when it closes.
SplashWindow* show_Splash(QWidget* browser);

}  // namespace kel::ui
