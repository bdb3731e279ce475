/*
 * Goes through the window systems Qt would try, in order, and stops at the first that can be
 * reached or that needs no display. An empty message stands for success throughout:
 * DisplayReachable turns it into true, while any other text goes to stderr and gives false. X is
 * tested by a real connection, Wayland by its socket and an installed plugin. The environment is
 * read at each call, so QT_QPA_PLATFORM must be set before.
 */
#include "app/DisplayCheck.h"

#include <sys/stat.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QLibraryInfo>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace {
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool XDisplayOpens(const std::string& name) {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(name.c_str(), &screen);
    // xcb_connect returns an object even when it fails, so the failure is asked of it and it is
    // released in both cases.
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return opened;
}

bool WaylandSocketExists(const std::string& name) {
    // With XDG_RUNTIME_DIR=/run/user/1000, "wayland-0" becomes /run/user/1000/wayland-0; an
    // absolute name is taken as it is.
    const std::string path =
        name.starts_with('/') ? name : Environment("XDG_RUNTIME_DIR") + "/" + name;
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

bool WaylandPluginInstalled() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    return !platforms.entryList({"libqwayland*"}, QDir::Files).isEmpty();
}

std::vector<std::string> PlatformsQtWouldTry() {
    const std::string chosen = Environment("QT_QPA_PLATFORM");
    if (chosen.empty()) return {"wayland", "xcb"};
    std::vector<std::string> platforms;
    for (size_t start = 0; start <= chosen.size();) {
        // "xcb;wayland" gives "xcb" (0 to 3), then "wayland" (4 to 11); start is then 12, past the
        // size of 11, and the loop ends.
        const size_t end = std::min(chosen.find(';', start), chosen.size());
        platforms.push_back(chosen.substr(start, end - start));
        start = end + 1;
    }
    return platforms;
}
}  // namespace

std::string MissingDisplayMessage(const WindowSystemOptions& options) {
    // A platform named on the command line is Qt's business.
    if (options.platformNamed) return {};
    const std::string xDisplay = options.display.value_or(Environment("DISPLAY"));
    const std::string waylandDisplay = Environment("WAYLAND_DISPLAY");
    std::string unreachable;
    for (const std::string& platform : PlatformsQtWouldTry()) {
        if (platform.starts_with("xcb")) {
            // An unset display is skipped without being noted as unreachable, which keeps the "no
            // session" message for when nothing was there to try.
            if (xDisplay.empty()) continue;
            if (XDisplayOpens(xDisplay)) return {};
            unreachable = xDisplay;
        } else if (platform.starts_with("wayland")) {
            if (waylandDisplay.empty()) continue;
            if (WaylandSocketExists(waylandDisplay) && WaylandPluginInstalled()) return {};
            // When both fail, the message names the X display, whichever was tried first.
            if (unreachable.empty()) unreachable = waylandDisplay;
        } else {
            return {};  // offscreen, vnc, a frame buffer...: no display to open
        }
    }
    if (unreachable.empty()) {
        return "Calepin : aucune session graphique (DISPLAY et WAYLAND_DISPLAY sont vides) ; "
               "lancez Calepin depuis votre bureau.";
    }
    return "Calepin : impossible d'ouvrir l'affichage « " + unreachable +
           " » ; lancez Calepin depuis votre bureau.";
}

bool DisplayReachable(const WindowSystemOptions& options) {
    const std::string message = MissingDisplayMessage(options);
    if (message.empty()) return true;
    std::cerr << message << '\n';
    return false;
}
