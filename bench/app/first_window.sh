#!/usr/bin/env bash
# Time from the start of Calepin in normal mode to its main window being
# mapped, against the bare Qt program bare_window (twelve 8x7 table widgets,
# built from bench/app/), under one Xvfb + openbox. The two programs run in
# turn, so the machine's load weighs on both alike; the ratio of the medians
# is the figure to compare. The CPU time each program used up to that moment
# (all its threads) is given too: on a busy machine it varies less.
# Usage: bench/app/first_window.sh CALEPIN BARE_WINDOW AGENDA.DAT [RUNS]
#   e.g. bench/app/first_window.sh build-bench/app/calepin build-bench/bench/app/bare_window \
#        /tmp/calepin-bench/100000/agenda.dat 8
# Needs xvfb, openbox, xdotool and x11-utils.
set -euo pipefail
bin=$(realpath "$1")
bare=$(realpath "$2")
data=$(realpath "$3")
runs=${4:-8}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$bin" "$work/calepin"
cp "$bare" "$work/bare_window"
cp "$data" "$work/calepin.dat"
# The inner shell expands the quoted script; its arguments come after it.
# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  cd "$0"
  openbox >/dev/null 2>&1 &
  wm=$!
  # Up to 5 s for the window manager to take the screen.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
  # Milliseconds from the start of a program to its window being mapped, and
  # the CPU milliseconds it had used then.
  shown_after() {
    local title=$1; shift
    local start shown app cpu
    start=$(date +%s%N)
    "$@" 2>/dev/null &
    app=$!
    until xdotool search --onlyvisible --name "$title" >/dev/null 2>&1; do
      if (( $(date +%s%N) - start > 60000000000 )); then
        echo "no window \"$title\" after 60 s" >&2; kill "$app"; exit 1
      fi
      sleep 0.005
    done
    shown=$(date +%s%N)
    cpu=$(cat /proc/"$app"/task/*/schedstat 2>/dev/null | awk "{ns += \$1} END {print int(ns / 1000000)}")
    kill "$app"; wait "$app" 2>/dev/null || true
    echo "$(( (shown - start) / 1000000 )) $cpu"
  }
  for run in $(seq "$1"); do
    # Alternate which program goes first.
    if (( run % 2 )); then
      c=$(shown_after "^Calepin V1.04" ./calepin) && b=$(shown_after "^Reference window" ./bare_window) || exit 1
    else
      b=$(shown_after "^Reference window" ./bare_window) && c=$(shown_after "^Calepin V1.04" ./calepin) || exit 1
    fi
    read -r cw cc <<<"$c"; read -r bw bc <<<"$b"
    echo "run $run: calepin $cw ms (cpu $cc), bare $bw ms (cpu $bc)"
  done
  kill "$wm"
' "$work" "$runs" | tee "$work/runs"
median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
ratio() { awk -v c="$1" -v b="$2" 'BEGIN {printf "%.2f", c / b}'; }
cw=$(awk '{print $4}' "$work/runs" | median)
bw=$(awk '{print $9}' "$work/runs" | median)
cc=$(awk '{gsub(/[),]/, "", $7); print $7}' "$work/runs" | median)
bc=$(awk '{gsub(/[),]/, "", $12); print $12}' "$work/runs" | median)
echo "median wall: calepin $cw ms, bare $bw ms, ratio $(ratio "$cw" "$bw")"
echo "median cpu:  calepin $cc ms, bare $bc ms, ratio $(ratio "$cc" "$bc")"
