/*
 * Borrows the X connection that Qt opened and looks names up on it; XcbConnection comes first, and
 * its callers test it for null before they pass it to the other two.
 */
#include "desktop/XcbAtom.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

xcb_connection_t* XcbConnection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t XcbAtom(xcb_connection_t* connection, std::string_view name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    // Freed on both paths, as free accepts null; the atom is copied out before.
    std::free(reply);
    return atom;
}

xcb_window_t XcbRoot(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}
