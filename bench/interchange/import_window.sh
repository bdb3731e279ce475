#!/usr/bin/env bash
# The whole import as the user sees it: `calepin file.ics` started under one
# Xvfb + openbox and a session bus, Return pressed once the import dialog is
# mapped, until the program has written its data file and quit. Prints each
# run (start to dialog, start to exit, peak resident set and CPU time of the
# process, which a loaded machine changes less than the wall time) and the
# medians.
# Usage: bench/interchange/import_window.sh CALEPIN ICS_IMPORT_PEAK [RECORDS] [RUNS]
#   e.g. bench/interchange/import_window.sh build-bench/app/calepin \
#        build-bench/bench/interchange/ics_import_peak 100000 5
# The file is the export of an agenda of RECORDS records (ics_import_peak
# export), or the .ics file given in its place, imported into an empty agenda. With CALEPIN_BEFORE=/path/to/an/
# older/calepin that build runs too, in turn with the first, in the same
# session. Needs xvfb, openbox, xdotool, x11-utils, dbus and time.
set -euo pipefail
bin=$(realpath "$1")
peak=$(realpath "$2")
records=${3:-100000}
runs=${4:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=Europe/Paris LC_ALL=C.UTF-8
# Each build in a folder of its own: the data file is the one beside it.
mkdir "$work/after"
cp "$bin" "$work/after/calepin"
programs=after
if [ -n "${CALEPIN_BEFORE:-}" ]; then
  mkdir "$work/before"
  cp "$(realpath "$CALEPIN_BEFORE")" "$work/before/calepin"
  programs="before after"
fi
if [ -f "$records" ]; then
  cp "$records" "$work/agenda.ics"
else
  "$peak" export "$records" "$work/agenda.ics" > /dev/null
fi
echo "file: $(stat -c %s "$work/agenda.ics") bytes"
# The inner shell expands the quoted script; its arguments come after it.
# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash -c '
  cd "$0"
  openbox >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
  measure() {  # NAME RUN
    : > "$1/calepin.dat"
    local start shown done app dialog status
    start=$(date +%s%N)
    /usr/bin/time -f "%M %U %S" -o "$1/time.out" "$1/calepin" agenda.ics 2>"$1/calepin.err" &
    app=$!
    until dialog=$(xdotool search --onlyvisible --name "^Importer un calendrier" 2>/dev/null); do
      if ! kill -0 "$app" 2>/dev/null; then
        wait "$app" && status=0 || status=$?
        echo "$1 ended before its dialog (status $status, $(wc -l < "$1/calepin.dat") lines):" >&2
        cat "$1/calepin.err" >&2; exit 1
      fi
      if (( $(date +%s%N) - start > 60000000000 )); then
        echo "no dialog after 60 s" >&2; kill "$app"; exit 1
      fi
      sleep 0.005
    done
    shown=$(date +%s%N)
    # The key goes to the focused window, the dialog once it has the focus;
    # pressed again should it have gone elsewhere.
    while kill -0 "$app" 2>/dev/null; do
      xdotool windowfocus --sync "${dialog##*[[:space:]]}" 2>/dev/null || true
      xdotool key Return
      for _ in $(seq 400); do kill -0 "$app" 2>/dev/null || break; sleep 0.005; done
    done
    wait "$app"
    done=$(date +%s%N)
    echo "run $2 $1: dialog $(( (shown - start) / 1000000 )) ms," \
      "exit $(( (done - start) / 1000000 )) ms," \
      "$(awk "{printf \"peak %d kB, cpu %d ms,\", \$1, (\$2 + \$3) * 1000}" "$1/time.out")" \
      "$(wc -l < "$1/calepin.dat") lines written"
  }
  for run in $(seq "$1"); do
    # The order turns at every run.
    order=$2
    (( run % 2 )) || order=$(echo "$2" | tr " " "\n" | tac | tr "\n" " ")
    for name in $order; do measure "$name" "$run"; done
  done
  kill "$wm" 2>/dev/null || true  # it may have ended with the session
' "$work" "$runs" "$programs" | tee "$work/runs"
median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
for name in $programs; do
  grep " $name: " "$work/runs" > "$work/$name.runs" || true
  echo "median $name: dialog $(awk '{print $5}' "$work/$name.runs" | median) ms," \
    "exit $(awk '{print $8}' "$work/$name.runs" | median) ms," \
    "peak $(awk '{print $11}' "$work/$name.runs" | median) kB," \
    "cpu $(awk '{print $14}' "$work/$name.runs" | median) ms"
done
