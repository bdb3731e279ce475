#!/usr/bin/env bash
# Installs what the build and the tests need (Debian 12, as root), builds and
# runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

# Beyond the program's own: the test libraries; for the install test, the
# launcher and metainfo validators and gio, which starts a launcher as a desktop does;
# for the accessibility bus test, a private X server and session bus, the bus
# launcher and pyatspi.
bash scripts/packages.sh libgtest-dev libgmock-dev libbenchmark-dev \
     desktop-file-utils appstream libglib2.0-bin \
     xvfb openbox xdotool faketime dbus-x11 at-spi2-core python3-pyatspi

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALEPIN_WERROR=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2
