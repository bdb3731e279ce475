#!/usr/bin/env bash
# Builds the libFuzzer target (clang, ASan, UBSan) over loading, the day
# queries and a save/load round trip, and runs it from the seed corpus.
# Usage: safety/fuzz.sh [seconds, default 60] [jobs, default 1]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CALEPIN_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-60}
jobs=${2:-1}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCALEPIN_BUILD_FUZZER=ON -DCALEPIN_SANITIZE=ON \
      -DCALEPIN_BUILD_GUI=OFF -DCALEPIN_BUILD_TESTS=OFF -DCALEPIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target agenda_fuzz >/dev/null
fuzzer=$build/safety/agenda_fuzz
mkdir -p "$build/corpus"
cd "$build"
# New inputs go to the build's corpus; the seeds in the repository stay as they are.
rm -f fuzz.log fuzz-*.log
options=(-max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=4096
         -print_final_stats=1)
((jobs > 1)) && options+=(-jobs="$jobs" -workers="$jobs")
"$fuzzer" "${options[@]}" corpus "$root/safety/corpus" 2>&1 | tee "$build/fuzz.log" |
    grep -E '^(stat::|==|SUMMARY|broken|INFO: Running|Done)|DEADLY|crash-' || true
rm -f /dev/shm/calepin-fuzz-*.dat
crashes=$(find "$build" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'timeout-*' -o -maxdepth 1 -name 'leak-*' | wc -l)
echo "fuzzing: $(grep -h 'stat::number_of_executed_units' "$build"/fuzz.log "$build"/fuzz-*.log 2>/dev/null |
    awk '{s += $2} END {print s + 0}') inputs run, $crashes crash/timeout/leak files in $build"
((crashes == 0))
