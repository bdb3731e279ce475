#!/usr/bin/env bash
# Time and peak memory of one import: an agenda of 100 000 records exported
# and imported again, and a file of about 60 MB. Run by hand:
#   bash bench/interchange/import_peak.sh build-bench/bench/interchange/ics_import_peak
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=Europe/Paris LC_ALL=C.UTF-8

measure() {  # RECORDS: export that many, then import the file alone
  local file=$work/agenda-$1.ics
  "$program" export "$1" "$file" > /dev/null
  /usr/bin/time -v "$program" import "$file" > "$work/out" 2> "$work/time"
  printf '%7d records, %5.1f MB: %s; %s wall, %s s CPU; peak %s kB\n' "$1" \
    "$(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.1f", b / 1e6 }')" \
    "$(head -1 "$work/out")" "$(tail -1 "$work/out")" \
    "$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$work/time")" \
    "$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")"
}

measure 100000
measure 235000
