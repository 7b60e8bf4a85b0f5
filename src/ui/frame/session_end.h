#pragma once
// The end of the desktop session: SIGTERM and SIGHUP (logout) and the session manager's request
// to commit data all close the frame, which runs the shut-down exactly as the close box does.

class QWidget;

namespace kel::frame {

// Installs the signal handlers and the session manager hook for `frame`. Call once, after the
// application object exists.
void install_SessionEndHandlers(QWidget* frame);

}  // namespace kel::frame
