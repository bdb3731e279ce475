#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UBSan and runs it.
# Usage: safety/sanitize.sh [build-dir]   (default: build-asan in the repository)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-asan}
start=$(date +%s)
# The asan preset (CMakePresets.json): the default one with both sanitizers.
cmake -S "$root" --preset asan -B "$build"
cmake --build "$build"
built=$(date +%s)
# Leaks in Qt's and fontconfig's process-lifetime caches are not ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/safety/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
status=0
# The desktop, screen-reader and install tests check what a user sees and
# installs, not memory; they run in the normal build (scripts/test.sh). Under
# the sanitizers the fixed clock's preload and the leak check at exit would
# stand in their way.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" \
      -E '^(xdesktop|atspi)\.|^install_round_trip$' || status=$?
end=$(date +%s)
echo "sanitizer build: $((built - start)) s, tests: $((end - built)) s"
exit $status
