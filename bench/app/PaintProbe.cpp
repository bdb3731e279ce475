// For first_paint.sh: starts a program and watches the X display for its
// window, whose title starts with TITLE, until it is mapped (looked for every
// 2 ms); then reads the window's pixels each time the X server reports it
// drawn (the Damage extension, as a compositor learns of it) until one has
// the colour RRGGBB. Reading the whole window every 2 ms instead would keep
// the X server and the probe busy on the machine's cores while the program
// paints. Prints the milliseconds from the start to the window being mapped
// and to the colour being painted, and the CPU milliseconds the program had
// used then (all its threads, counted in clock ticks); then ends it.
// Usage: paint_probe TITLE RRGGBB PROGRAM [ARGUMENTS...]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(2);
constexpr auto kGiveUp = std::chrono::seconds(60);

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

std::vector<std::uint8_t> Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
    std::vector<std::uint8_t> value;
    if (reply != nullptr) {
        const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
        value.assign(data, data + xcb_get_property_value_length(reply));
    }
    std::free(reply);
    return value;
}

// The window manager's list of client windows: one round trip, no tree walk.
std::optional<xcb_window_t> FindWindow(xcb_connection_t* c, xcb_window_t root,
                                       const std::string& title) {
    static const xcb_atom_t clients = Atom(c, "_NET_CLIENT_LIST");
    static const xcb_atom_t wmName = Atom(c, "_NET_WM_NAME");
    const std::vector<std::uint8_t> list = Property(c, root, clients);
    for (std::size_t i = 0; i + 4 <= list.size(); i += 4) {
        xcb_window_t w;
        std::memcpy(&w, list.data() + i, 4);
        std::vector<std::uint8_t> name = Property(c, w, wmName);
        if (name.empty()) name = Property(c, w, XCB_ATOM_WM_NAME);
        if (std::string(name.begin(), name.end()).starts_with(title)) return w;
    }
    return std::nullopt;
}

bool Viewable(xcb_connection_t* c, xcb_window_t w) {
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool viewable = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

// Whether a pixel of the window has the colour (24-bit depth, 32 bits a pixel).
bool HasColour(xcb_connection_t* c, xcb_window_t w, std::uint32_t rgb) {
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (geometry == nullptr) return false;
    const std::uint16_t width = geometry->width, height = geometry->height;
    std::free(geometry);
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, width, height, ~0u), nullptr);
    if (image == nullptr) return false;
    const std::uint8_t* data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    bool found = false;
    for (int i = 0; i + 4 <= length && !found; i += 4) {
        std::uint32_t pixel;
        std::memcpy(&pixel, data + i, 4);
        found = (pixel & 0xFFFFFFu) == rgb;
    }
    std::free(image);
    return found;
}

// User and system time of all the program's threads, those that ended too
// (which /proc/<pid>/task no longer lists), in clock ticks.
long CpuMilliseconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may hold blanks: state is 3rd.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stoll(field);
    return static_cast<long>(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

// Waits up to `timeout` for an event and returns it (null: none came).
xcb_generic_event_t* WaitForEvent(xcb_connection_t* c, std::chrono::milliseconds timeout) {
    if (xcb_generic_event_t* event = xcb_poll_for_event(c)) return event;
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(std::max<long>(0, timeout.count()))) <= 0) return nullptr;
    return xcb_poll_for_event(c);
}

long Since(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s TITLE RRGGBB PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    const auto rgb = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 16));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_query_extension_reply_t* damageExtension = xcb_get_extension_data(c, &xcb_damage_id);
    if (damageExtension == nullptr || damageExtension->present == 0) {
        std::fprintf(stderr, "no Damage extension\n");
        return 2;
    }
    std::free(xcb_damage_query_version_reply(
        c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    const std::uint8_t damageNotify = damageExtension->first_event + XCB_DAMAGE_NOTIFY;

    const Clock::time_point start = Clock::now();
    const pid_t app = fork();
    if (app == 0) {
        // The program's warnings would mix with the figures.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO);
        execv(argv[3], argv + 3);
        _exit(127);
    }
    std::optional<xcb_window_t> window;
    long shown = -1, painted = -1, cpu = -1;
    while (shown < 0 && Clock::now() - start < kGiveUp) {
        if (!window) {
            window = FindWindow(c, root, title);
            if (window) {
                // From here on every drawing into the window is reported.
                xcb_damage_create(c, xcb_generate_id(c), *window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            }
        }
        if (window && Viewable(c, *window))
            shown = Since(start);
        else
            std::this_thread::sleep_for(kPoll);
    }
    // Once when mapped (what was drawn before), then at each report.
    bool look = shown >= 0;
    while (look) {
        if (HasColour(c, *window, rgb)) {
            painted = Since(start);
            cpu = CpuMilliseconds(app);
            break;
        }
        look = false;
        while (!look && Clock::now() - start < kGiveUp) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                kGiveUp - (Clock::now() - start));
            xcb_generic_event_t* event = WaitForEvent(c, left);
            if (event == nullptr) continue;
            if ((event->response_type & 0x7f) == damageNotify) {
                const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                // Repaired before the pixels are read: a later drawing is
                // reported again.
                xcb_damage_subtract(c, damage->damage, XCB_NONE, XCB_NONE);
                look = true;
            }
            std::free(event);
        }
    }
    kill(app, SIGTERM);
    waitpid(app, nullptr, 0);
    xcb_disconnect(c);
    if (painted < 0) {
        std::fprintf(stderr, "no pixel %06x in \"%s\" after %lld s\n", rgb, title.c_str(),
                     static_cast<long long>(kGiveUp.count()));
        return 1;
    }
    std::printf("%ld %ld %ld\n", shown, painted, cpu);
    return 0;
}
