#!/usr/bin/env bash
# Time and peak memory of one import: an agenda of 100 000 records exported
# and imported again, a file of about 60 MB, and one event padded to about
# 60 MB by its description (folded lines). Run by hand:
#   bash bench/interchange/import_peak.sh build-bench/bench/interchange/ics_import_peak [padded]
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=Europe/Paris LC_ALL=C.UTF-8

report() {  # FILE WHAT
  /usr/bin/time -v "$program" import "$1" > "$work/out" 2> "$work/time"
  printf '%s, %5.1f MB: %s; %s wall, %s s CPU; peak %s kB\n' "$2" \
    "$(awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", b / 1e6 }')" \
    "$(head -1 "$work/out")" "$(tail -1 "$work/out")" \
    "$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$work/time")" \
    "$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")"
}

measure() {  # RECORDS: export that many, then import the file alone
  local file=$work/agenda-$1.ics
  "$program" export "$1" "$file" > /dev/null
  report "$file" "$(printf '%7d records' "$1")"
}

padded() {  # one event whose DESCRIPTION has LINES folded lines of 76 bytes
  local file=$work/padded.ics
  {
    printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//FR\r\nBEGIN:VEVENT\r\n'
    printf 'UID:padded@bench\r\nDTSTAMP:20261201T120000Z\r\nDTSTART:20270105T100000Z\r\n'
    printf 'SUMMARY:Un seul rendez-vous\r\nDESCRIPTION:d\xc3\xa9but\r\n'
    awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++)
      printf " Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tem\r\n" }'
    printf 'END:VEVENT\r\nEND:VCALENDAR\r\n'
  } > "$file"
  report "$file" "  1 event padded"
}

case ${2:-all} in
  padded) padded 790000 ;;
  *) measure 100000; measure 235000; padded 790000 ;;
esac
