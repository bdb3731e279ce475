#!/usr/bin/env bash
# Installs what the benchmarks need beyond the program's own packages (Google
# Benchmark; xcb's Damage extension for paint_probe; Xvfb, openbox, xprop, a
# session bus, xdotool, time, a tray and Xfce's panel for the scripts that run
# the program), then builds them with the bench preset (CMakePresets.json:
# optimised, no tests) in build-bench/.
# Usage: bench/build.sh [target...]   (default: everything)
#   BENCH_BUILD_DIR=...               another build folder
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/packages.sh libbenchmark-dev libxcb-damage0-dev xvfb openbox x11-utils dbus python3 xdotool time \
  trayer xfce4-panel
build=${BENCH_BUILD_DIR:-build-bench}
cmake --preset bench -B "$build"
if [ $# -gt 0 ]; then
  cmake --build "$build" --target "$@"
else
  cmake --build "$build"
fi
