#!/bin/sh
# Generates the benchmark's agenda files (10 000, 100 000, 1 000 000 lines)
# under $CALEPIN_BENCH_DATA (default /tmp/calepin-bench).
set -e
out=${CALEPIN_BENCH_DATA:-/tmp/calepin-bench}
here=$(dirname "$0")
for n in 10000 100000 1000000; do
    python3 "$here/gen_data.py" "$n" "$out/$n" --today 2026-12-15 --seed 1 >/dev/null
    rm -f "$out/$n/list.dat" "$out/$n/shuffled.dat"  # rebuilt by core_bench
done
echo "data in $out"
