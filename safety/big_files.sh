#!/usr/bin/env bash
# Very large files load and save back byte for byte: one line of 100 MB, and
# three million lines written in list order. Usage: safety/big_files.sh
set -uo pipefail
source "$(dirname "$0")/common.sh"
build_driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
check() {
    local name=$1 start end
    start=$(date +%s%N)
    "$driver" roundtrip "$work/in" "$work/out" >"$work/count" || { echo "$name: failed"; status=1; return; }
    end=$(date +%s%N)
    if cmp -s "$work/in" "$work/out"; then same=identical; else same=DIFFERENT; status=1; fi
    printf '%s: %s bytes, %s, load and save %d ms, saved file %s\n' "$name" \
        "$(stat -c %s "$work/in")" "$(cat "$work/count")" $(((end - start) / 1000000)) "$same"
}
{ printf '03/03/15 10H  '; head -c 100000000 /dev/zero | tr '\0' 'x'; printf '\r\n'; } >"$work/in"
check "one line of 100 MB"
awk 'BEGIN {
    n = 0
    for (y = 0; y < 100 && n < 3000000; y++)
        for (m = 1; m <= 12 && n < 3000000; m++)
            for (d = 1; d <= 28 && n < 3000000; d++)
                for (h = 7; h <= 24 && n < 3000000; h++)
                    for (k = 0; k < 6 && n < 3000000; k++) {
                        printf "%02d/%02d/%02d %2dH%s Rendez-vous %06d\r\n", y, m, d, h, (k < 4 ? " " : "V"), n
                        n++
                    }
}' >"$work/in"
check "three million lines"
exit $status
