#include "desktop/WindowActivation.h"

#include <xcb/xcb.h>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstring>

#include "desktop/XcbAtom.h"

namespace {

void SendToRoot(xcb_connection_t* connection, xcb_client_message_event_t& message) {
    message.response_type = XCB_CLIENT_MESSAGE;
    xcb_send_event(connection, 0, XcbRoot(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
}

// _NET_ACTIVE_WINDOW from an application, stamped with the launch time: a
// window manager that prevents focus stealing compares that time with the
// user's last action, and the launch was that action.
void ActivateOnX11(xcb_connection_t* connection, xcb_window_t window, unsigned time) {
    xcb_client_message_event_t message{};
    message.format = 32;
    message.window = window;
    message.type = XcbAtom(connection, "_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 1;  // from an application
    message.data.data32[1] = time;
    SendToRoot(connection, message);
}

// Ends the launcher's busy feedback: the start it announced is done.
void CompleteStartup(xcb_connection_t* connection, xcb_window_t window, const QString& startupId) {
    QByteArray text = "remove: ID=\"";
    for (const char c : startupId.toUtf8()) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
    }
    text += "\"";
    text += '\0';
    xcb_atom_t begin = XcbAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = XcbAtom(connection, "_NET_STARTUP_INFO");
    for (qsizetype at = 0; at < text.size(); at += 20) {
        xcb_client_message_event_t message{};
        message.format = 8;
        message.window = window;
        message.type = begin;
        std::memcpy(message.data.data8, text.constData() + at,
                    static_cast<std::size_t>(std::min<qsizetype>(20, text.size() - at)));
        SendToRoot(connection, message);
        begin = more;
    }
}

}  // namespace

std::optional<unsigned> StartupIdTime(const QString& startupId) {
    const qsizetype at = startupId.lastIndexOf(QLatin1String("_TIME"));
    if (at < 0) return std::nullopt;
    bool ok = false;
    const unsigned time = startupId.mid(at + 5).toUInt(&ok);
    return ok ? std::optional<unsigned>(time) : std::nullopt;
}

void BringWindowForward(QWidget& window, const LauncherTokens& tokens,
                        const std::function<void()>& restore) {
    // A window shown again is placed on the desktop the user is on; one only
    // raised would pull the user to the desktop where it was left. A modal
    // dialog hidden would end its loop: it is only raised.
    if (window.isVisible() && !window.isActiveWindow() && !window.isModal()) window.hide();
    // Wayland's activation reads the token from the environment.
    if (!tokens.activationToken.isEmpty()) {
        qputenv("XDG_ACTIVATION_TOKEN", tokens.activationToken.toUtf8());
    }
    restore();
    window.raise();
    window.activateWindow();
    xcb_connection_t* connection = XcbConnection();
    if (connection == nullptr || window.windowHandle() == nullptr) return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (const std::optional<unsigned> time = StartupIdTime(tokens.startupId)) {
        ActivateOnX11(connection, id, *time);
    }
    if (!tokens.startupId.isEmpty()) CompleteStartup(connection, id, tokens.startupId);
    xcb_flush(connection);
}
