#!/usr/bin/env bash
# Time from the start of Calepin in normal mode to its main window being
# mapped, under Xvfb, with a given data file (e.g. one of gen_data.py's).
# Usage: bench/app/first_window.sh /path/to/calepin /path/to/agenda.dat [runs]
set -euo pipefail
bin=$(realpath "$1")
data=$(realpath "$2")
runs=${3:-5}
work=$(mktemp -d)
cp "$bin" "$work/calepin"
cp "$data" "$work/calepin.dat"
# The inner shell expands the quoted script; its arguments come after it.
# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  cd "$0"
  for run in $(seq "$1"); do
    start=$(date +%s%N)
    ./calepin 2>/dev/null &
    app=$!
    until xdotool search --onlyvisible --name "^Calepin V1.04" >/dev/null 2>&1; do sleep 0.005; done
    shown=$(date +%s%N)
    echo "run $run: window shown after $(( (shown - start) / 1000000 )) ms"
    kill "$app"; wait "$app" 2>/dev/null || true
  done
' "$work" "$runs"
rm -rf "$work"
