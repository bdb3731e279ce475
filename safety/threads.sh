#!/usr/bin/env bash
# The data file's read on a worker thread under ThreadSanitizer: the window's
# first-paint tests twenty times over, then the core's tests. Any report
# fails the run. tsan.supp hides only what Qt's own event queue does.
# Usage: safety/threads.sh [build-dir]   (default build-tsan/ beside safety/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-$root/build-tsan}
# The tsan preset (CMakePresets.json): the tests built with -fsanitize=thread.
cmake -S "$root" --preset tsan -B "$build" >/dev/null
cmake --build "$build" --target window_tests core_tests
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="suppressions=$here/tsan.supp halt_on_error=1 exitcode=66"
"$build/tests/window/window_tests" --gtest_filter='FirstPaintLoad.*' --gtest_repeat=20 --gtest_brief=1
"$build/tests/core/core_tests" --gtest_brief=1
echo "no data race reported"
