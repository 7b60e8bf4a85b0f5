/*
 * Turns SIGTERM, SIGHUP and a session manager's request into an ordinary close of the frame.
 * Signals pass through a socket pair into the event loop, and a request that comes before
 * frame_Shown is kept until then.
 */
#include "ui/frame/session_end.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <csignal>

namespace kel::frame {

namespace {

// The signal handler only writes a byte; the event loop reads it and closes the frame.
int g_signal_pipe[2] = {-1, -1};
QPointer<QWidget> g_frame;
bool g_shown = false;
bool g_end_pending = false;

// Only async-signal-safe calls such as write() are allowed here, so no Qt code runs in the
// handler.
extern "C" void on_end_signal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_signal_pipe[0], &byte, 1);
}

void close_frame() {
  if (!g_shown) {
    g_end_pending = true;  // the load is still running (perhaps in a message box)
    return;
  }
  if (g_frame) g_frame->close();
}

}  // namespace

void frame_Shown() {
  g_shown = true;
  if (g_end_pending) {
    g_end_pending = false;
    // The close waits for the event loop, so the caller can finish first.
    QTimer::singleShot(0, qApp, [] { close_frame(); });
  }
}

void install_SessionEndHandlers(QWidget* frame) {
  g_frame = frame;
  static bool hooked = false;
  // A later call only changes which frame gets closed.
  if (hooked) return;
  // Without the pair the signals keep their existing handling, and a later call tries again.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signal_pipe) != 0) return;
  hooked = true;
  auto* notifier = new QSocketNotifier(g_signal_pipe[1], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
    char byte = 0;
    [[maybe_unused]] const ssize_t read_bytes = ::read(g_signal_pipe[1], &byte, 1);
    close_frame();
  });
  struct sigaction action {};
  action.sa_handler = on_end_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
#ifndef QT_NO_SESSIONMANAGER
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager&) { close_frame(); });
#endif
}

}  // namespace kel::frame
