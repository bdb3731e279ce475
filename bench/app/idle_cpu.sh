#!/usr/bin/env bash
# CPU time Calepin uses while idle: starts it in argument mode with one record
# pending (so it stays, in the tray only), lets it settle, then reads its CPU
# ticks from /proc over a period holding several alarm ticks.
# Usage: bench/app/idle_cpu.sh /path/to/calepin [seconds]
set -euo pipefail
bin=$(realpath "$1")
period=${2:-60}
work=$(mktemp -d)
cp "$bin" "$work/calepin"
# A record for today at 23H: pending, due only from 22:55.
printf '%s 23H  Rappel\r\n' "$(date +%y/%m/%d)" > "$work/calepin.dat"
# The inner shell expands the quoted script; its arguments come after it.
# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  cd "$0"
  ./calepin --tray 2>/dev/null &
  app=$!
  sleep 5
  cpu() { awk "{print \$14 + \$15}" /proc/$app/stat; }
  before=$(cpu)
  sleep "$1"
  after=$(cpu)
  echo "CPU ticks (1/$(getconf CLK_TCK) s) used in $1 s of idle: $((after - before))"
  grep -E "voluntary_ctxt_switches" /proc/$app/status
  kill "$app"; wait "$app" 2>/dev/null || true
' "$work" "$period"
rm -rf "$work"
