/*
 * Closes the frame on SIGTERM, SIGHUP or the desktop's request to save at session end. Signals
 * travel through a socket pair to a notifier, so the widget is touched from the event loop and not
 * inside the handler. The application object must exist first, as it owns the notifier and the
 * connections.
 */
#include "app/frame/session_end.h"

#include <QApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace kel::frame {

namespace {

// The signal handler only writes a byte; the event loop reads it and closes the frame.
int g_signal_pipe[2] = {-1, -1};

extern "C" void on_end_signal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_signal_pipe[0], &byte, 1);
}

}  // namespace

void install_SessionEndHandlers(QWidget* frame) {
  // Becomes null when the widget is destroyed, so a late signal finds nothing to close.
  QPointer<QWidget> target(frame);
  // Once the pair exists, later calls skip this block, and signals keep closing the first frame.
  if (g_signal_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signal_pipe) == 0) {
    auto* notifier = new QSocketNotifier(g_signal_pipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [target] {
      char byte = 0;
      [[maybe_unused]] const ssize_t read_bytes = ::read(g_signal_pipe[1], &byte, 1);
      if (target) target->close();
    });
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
  }
#ifndef QT_NO_SESSIONMANAGER
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [target](QSessionManager&) {
    if (target) target->close();
  });
#endif
}

}  // namespace kel::frame
