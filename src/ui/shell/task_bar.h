#pragma once
// Keeping a tool window out of the desktop's task bar and pager.

class QWidget;

namespace kel::ui {

// Marks the top-level `window` so that task bars and pagers leave it out (on X11 the window states
// _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER; a utility window that stays above the
// frame is not enough for every panel). Call it before the window is first shown. Elsewhere
// (another window system, the offscreen platform, a build without xcb) nothing happens.
void keep_OffTaskBar(QWidget* window);

}  // namespace kel::ui
