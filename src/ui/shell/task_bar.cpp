#include "ui/shell/task_bar.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(KEL_WITH_XCB) && QT_CONFIG(xcb)
#define KEL_TASK_BAR_XCB 1
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#endif

namespace kel::ui {

#ifdef KEL_TASK_BAR_XCB
namespace {

xcb_atom_t atom_named(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

}  // namespace

void keep_OffTaskBar(QWidget* window) {
  // Only the xcb platform talks to the window manager (offscreen may offer an X11 interface
  // without a connection).
  if (window == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return;
  const xcb_atom_t state = atom_named(connection, "_NET_WM_STATE");
  const xcb_atom_t skips[2] = {atom_named(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                               atom_named(connection, "_NET_WM_STATE_SKIP_PAGER")};
  if (state == XCB_ATOM_NONE || skips[0] == XCB_ATOM_NONE || skips[1] == XCB_ATOM_NONE) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  if (!window->isVisible()) {
    // Read by the window manager when the window is mapped; Qt keeps the states it finds there
    // when it adds its own.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 2, skips);
  } else {
    // A mapped window asks the window manager (add, both states, from an application).
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = state;
    message.data.data32[0] = 1;
    message.data.data32[1] = skips[0];
    message.data.data32[2] = skips[1];
    message.data.data32[3] = 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
  }
  xcb_flush(connection);
}

#else

void keep_OffTaskBar(QWidget*) {}

#endif

}  // namespace kel::ui
