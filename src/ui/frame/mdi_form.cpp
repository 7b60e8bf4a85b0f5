#include "ui/frame/mdi_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <cmath>

#include "app/store/settings_store.h"
#include "core/progress.h"
#include "ui/browser/log_window.h"
#include "ui/browser/twips.h"
#include "ui/dialogs/dialogs.h"
#include "ui/key_text_guard.h"

namespace kel::frame {

namespace {

// Design size of the frame, twips.
constexpr double kDesignWidth = 9480;
constexpr double kDesignHeight = 6510;

// The window that had the focus before the frame got it back (to tell a return from another
// window of the program from a return from a dialog or another program).
QPointer<QWindow> g_previous_focus;
QPointer<QWindow> g_current_focus;

}  // namespace

MDIForm1::MDIForm1(ProgramHome home, QWidget* parent) : QMainWindow(parent), home_(std::move(home)) {
  new ui::KeyTextGuard(this);  // Alt and Ctrl keys never type into a field of the program
  setObjectName(QStringLiteral("MDIForm1"));
  setWindowTitle(QStringLiteral("KelKel"));
  QPalette grey = palette();
  grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  setPalette(grey);
  setAttribute(Qt::WA_DeleteOnClose, false);
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [](QWindow* window) {
    if (window == nullptr) return;
    g_previous_focus = g_current_focus;
    g_current_focus = window;
  });
}

MDIForm1::~MDIForm1() = default;

bool MDIForm1::load() {
  // 1. The settings, with the screen for the position check.
  std::optional<ScreenSize> screen;
  if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    const double dpi = primary->logicalDotsPerInchX();
    screen = ScreenSize{static_cast<std::int32_t>(std::lround(ui::px_to_twips(primary->geometry().width(), dpi))),
                        static_cast<std::int32_t>(std::lround(ui::px_to_twips(primary->geometry().height(), dpi)))};
  }
  load_Settings(home_, settings_, display_, screen);

  // 2. Position from the settings; the size is the design size.
  move(ui::twips_to_px(this, settings_.left), ui::twips_to_px(this, settings_.top));
  resize(ui::twips_to_px(this, kDesignWidth), ui::twips_to_px(this, kDesignHeight));

  // The placeholder menu of the frame; the browser's menus stand in its place.
  auto* placeholder = new QAction(QStringLiteral(" "), this);
  placeholder->setObjectName(QStringLiteral("menu_b"));
  placeholder->setVisible(false);
  menuBar()->addAction(placeholder);

  // 3. The browser and its load.
  log_ = new ui::LogWindow(home_, settings_, display_, this);
  setCentralWidget(log_);
  for (QMenu* menu : log_->menus()) {
    menuBar()->addMenu(menu);
    add_MnemonicShortcut(menu);
  }
  // A data file that could not be opened leaves no caption of its own: the frame keeps its own.
  connect(log_, &ui::LogWindow::captionChanged, this,
          [this](const QString& caption) { setWindowTitle(caption.isEmpty() ? QStringLiteral("KelKel") : caption); });
  connect(log_, &ui::LogWindow::endRequested, this, &QWidget::close);
  connect(log_, &ui::LogWindow::fullScreenRequested, this, &MDIForm1::set_FullScreen);
  connect(log_, &ui::LogWindow::longRunEnded, this, [this] {
    if (closeAfterRun_) QTimer::singleShot(0, this, &QWidget::close);
  });
  if (!log_->load()) return false;
  if (QToolBar* toolbar = log_->toolbar()) {
    addToolBar(Qt::TopToolBarArea, toolbar);
    toolbar->show();
  }
  return true;
}

void MDIForm1::add_MnemonicShortcut(QMenu* menu) {
  // "編集(&Ｅ)": the mnemonic is a full-width letter that no key produces; Alt with the ASCII
  // letter opens the menu, and the caption stays as it is.
  const QString title = menu->title();
  const qsizetype amp = title.indexOf(QLatin1Char('&'));
  if (amp < 0 || amp + 1 >= title.size()) return;
  const char16_t mnemonic = title.at(amp + 1).unicode();
  char16_t ascii = 0;
  if (mnemonic >= u'Ａ' && mnemonic <= u'Ｚ') ascii = static_cast<char16_t>(mnemonic - u'Ａ' + u'A');
  if (mnemonic >= u'ａ' && mnemonic <= u'ｚ') ascii = static_cast<char16_t>(mnemonic - u'ａ' + u'A');
  if (ascii == 0) return;
  auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(ascii)), this);
  connect(shortcut, &QShortcut::activated, this, [this, menu] {
    if (menu->menuAction()->isVisible() && menu->menuAction()->isEnabled())
      menuBar()->setActiveAction(menu->menuAction());
  });
}

void MDIForm1::set_FullScreen(bool on) {
  if (on) {
    normalGeometry_ = geometry();
    showMaximized();
  } else {
    showNormal();
  }
  // Without a window manager (a bare X server) the maximised state is only a hint that nobody acts
  // on: once the window system has had its chance, the frame sizes itself.
  QTimer::singleShot(kWindowManagerGraceMs, this, [this, on] { complete_FullScreen(on); });
}

void MDIForm1::complete_FullScreen(bool on) {
  if (on != isMaximized() || screen() == nullptr) return;  // changed again in the meantime
  const QRect area = screen()->availableGeometry();
  const QRect frame = frameGeometry();
  // A window manager leaves at most its decorations uncovered.
  const bool fills_area = frame.width() >= area.width() * 9 / 10 && frame.height() >= area.height() * 9 / 10;
  if (on && !fills_area) {
    setGeometry(area);
  } else if (!on && fills_area && normalGeometry_.isValid()) {
    setGeometry(normalGeometry_);
  }
}

void MDIForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!shown_ && log_ != nullptr) {
    shown_ = true;
    log_->activate();  // the first activation, when the frame has become visible
  }
}

bool MDIForm1::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate && shown_ && log_ != nullptr && !shutDown_ &&
      ui::Dialogs::open_count() == 0) {
    // The browser becomes active again when the person comes back from another window of the
    // program (not from a message box or another program).
    QWindow* previous = g_previous_focus.data();
    bool from_own_window = false;
    if (previous != nullptr && previous != windowHandle()) {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == previous && qobject_cast<QDialog*>(widget) == nullptr &&
            qobject_cast<QMenu*>(widget) == nullptr) {
          from_own_window = true;
        }
      }
    }
    if (from_own_window) log_->activate();
  }
  return QMainWindow::event(event);
}

void MDIForm1::closeEvent(QCloseEvent* event) {
  if (log_ != nullptr && log_->long_run_active()) {
    // The run holds the open data file: it is asked to stop, and the frame closes when it ended.
    stopFlag = 1;
    closeAfterRun_ = true;
    event->ignore();
    return;
  }
  shut_down();
  event->accept();  // closing never cancels
}

void MDIForm1::shut_down() {
  if (shutDown_) return;
  shutDown_ = true;
  // The frame: position, first save, the other top-level windows closed.
  const QPoint at = pos();
  settings_.top = static_cast<std::int32_t>(std::lround(ui::px_to_twips(this, at.y())));
  settings_.left = static_cast<std::int32_t>(std::lround(ui::px_to_twips(this, at.x())));
  save_Settings(home_, settings_, display_);
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget != this && widget->isVisible() && qobject_cast<QMenu*>(widget) == nullptr) widget->close();
  }
  // The browser: recent list, second save, data file closed.
  if (log_ != nullptr) log_->query_unload();
}

}  // namespace kel::frame
