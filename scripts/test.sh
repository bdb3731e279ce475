#!/usr/bin/env bash
# Installs what the build and the tests need (Debian 12, as root), builds and
# runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

# Beyond the program's own: the test libraries; for the install test, the
# launcher and metainfo validators, the icon cache tool and gio, which starts a
# launcher as a desktop does; for the desktop tests, an X server, a window
# manager, a notification area, input and screen tools, a fixed clock and the
# session-manager libraries;
# for the accessibility test, a private session bus, the bus launcher and pyatspi;
# for the iCalendar export, two programs that read it; the locales' sources, from
# which the build makes a Turkish locale for the case-blind compares' tests; for
# the CalDAV sync, a server (its htpasswd logins in bcrypt), a client and a
# secret store.
bash scripts/packages.sh libgtest-dev libgmock-dev locales \
     desktop-file-utils appstream gtk-update-icon-cache libglib2.0-bin \
     xvfb openbox trayer xdotool x11-utils imagemagick faketime libsm-dev libice-dev python3 \
     dbus-x11 at-spi2-core python3-pyatspi khal python3-icalendar \
     radicale python3-bcrypt python3-caldav gnome-keyring
# The desktops with StatusNotifierItem hosts, read over D-Bus: Xfce's panel on
# X, and sway with waybar on Wayland. Without their recommends, which would
# bring whole desktops (and with waybar, a newer systemd). python3-gi runs the
# session-bus tests' notification server; PulseAudio and its tools, the sound
# server the alarm's sound is played to and recorded from.
PACKAGES_NO_RECOMMENDS=1 bash scripts/packages.sh xfce4-panel sway waybar xwayland foot grim \
     python3-dbus python3-gi pulseaudio pulseaudio-utils
# GNOME Shell with and without Debian's AppIndicator extension, KDE Plasma on X11
# and LXQt's panel, each run headless by its own desktop group. gjs runs the
# shell's notification service (a recommend only).
PACKAGES_NO_RECOMMENDS=1 bash scripts/packages.sh gnome-shell gnome-shell-extension-appindicator \
     gjs dconf-service kwin-x11 kded5 plasma-workspace plasma-desktop kactivitymanagerd lxqt-panel

build=${BUILD_DIR:-build}
# The default preset (CMakePresets.json): RelWithDebInfo, warnings as errors.
cmake --preset default -B "$build"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2
