#pragma once
// The application's X connection and the atoms asked of it, for the window
// manager's messages and the notification area's selection.

#include <xcb/xcb.h>
#include <string_view>

// The connection Qt's X11 platform opened; null on any other platform.
xcb_connection_t* XcbConnection();

// The atom of that name, made if the server has none yet; XCB_ATOM_NONE when
// the server does not answer.
xcb_atom_t XcbAtom(xcb_connection_t* connection, std::string_view name);

// The first screen's root window.
xcb_window_t XcbRoot(xcb_connection_t* connection);
