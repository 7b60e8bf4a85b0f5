#pragma once
// The end of the desktop session: SIGTERM and SIGHUP (logout) and the session manager's request
// to commit data all close the frame, which runs the shut-down exactly as the close box does.

class QWidget;

namespace kel::frame {

// Installs the signal handlers and the session manager hook for `frame`. Call once, after the
// application object exists and before the frame loads: an end that comes while the frame is
// still loading is kept until frame_Shown.
void install_SessionEndHandlers(QWidget* frame);

// The frame has been loaded and shown: an end that came meanwhile closes it now.
void frame_Shown();

}  // namespace kel::frame
