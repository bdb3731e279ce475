#!/usr/bin/env bash
# Runs Calepin under Xvfb with a tray (trayer) and a few records for a fixed
# day, the clock set by faketime so the 15H alarm is due, and takes
# screenshots: the main window, then the alarm painted over it.
# Usage: bench/app/look.sh /path/to/calepin [output folder]
set -euo pipefail
bin=$(realpath "$1")
out=${2:-/tmp/calepin-look}
mkdir -p "$out"
work=$(mktemp -d)
cp "$bin" "$work/calepin"
printf '%s\r\n' \
  "26/12/15  9HV Dentiste" \
  "26/12/15 15H  R$(printf '\xe9')union budget salle 4" \
  "26/12/15 18H  Appeler Marie" \
  "26/12/24 20H  R$(printf '\xe9')veillon" > "$work/calepin.dat"

# The inner shell expands the quoted script; its arguments come after it.
# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  cd "$0"
  trayer --edge bottom --align right --widthtype pixel --width 120 --height 28 --transparent false --tint 0x303030 &
  tray=$!
  sleep 1
  faketime -f "@2026-12-15 14:56:30" env LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 ./calepin &
  app=$!
  for i in $(seq 100); do xdotool search --name "Calepin V1.04" >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 4
  import -window root "$1/main.png"
  # The first tick comes 10 s after the window was created.
  sleep 8
  import -window root "$1/alarm.png"
  xwininfo -root -tree > "$1/windows.txt"
  kill "$app" "$tray" 2>/dev/null
  wait 2>/dev/null
' "$work" "$out"
rm -rf "$work"
echo "Screenshots in $out"
