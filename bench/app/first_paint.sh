#!/usr/bin/env bash
# The first whole picture, side by side under one Xvfb + openbox: the bare Qt
# program bare_window until its tables are painted (a white pixel), Calepin
# with an empty data file until its holidays are painted (a red pixel), and
# Calepin with each data file given until its first record mark is painted (a
# lime pixel). paint_probe reads the window's pixels each time the X server
# reports it drawn. The programs run interleaved, in an order that turns at
# every run, so the machine's load weighs on all alike; compare the ratios of
# the medians.
# Usage: bench/app/first_paint.sh CALEPIN BARE_WINDOW PAINT_PROBE RUNS AGENDA.DAT...
#   e.g. bench/app/first_paint.sh build-bench/app/calepin build-bench/bench/app/bare_window \
#        build-bench/bench/app/paint_probe 8 /tmp/calepin-bench/{1000,10000,100000}/agenda.dat
# With CALEPIN_BEFORE=/path/to/an/older/calepin, that build runs every case
# too, interleaved with the others: before and after from one session.
# With CALEPIN_SERIES=/path/to/a/calepin.rep, every data file and the empty
# one run twice for each build: alone and with that side file of repeated
# records beside it (named build-records+series, build-empty+series: its
# first mark is an occurrence's).
# The programs keep their cache in a folder of the run's own, filled by the
# round not counted; with CALEPIN_COLD_CACHE=1 it is emptied before each run.
# The programs find a session bus, as on a desktop: without one, every start
# would launch a bus of its own through X.
# Needs xvfb, openbox and dbus.
set -euo pipefail
bin=$(realpath "$1")
bare=$(realpath "$2")
probe=$(realpath "$3")
runs=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$bare" "$work/bare_window"
cp "$probe" "$work/paint_probe"
builds=(new)
[[ -n ${CALEPIN_BEFORE:-} ]] && builds+=(old)
# Calepin reads the data file beside its executable: one folder a build and
# data file, named build-records.
names=(empty)
for data in "$@"; do names+=("$(grep -c '' "$data")"); done
configs=(bare)
for build in "${builds[@]}"; do
  for i in "${!names[@]}"; do
    config=$build-${names[$i]}
    mkdir "$work/$config"
    if [[ $build == new ]]; then cp "$bin" "$work/$config/calepin"; else cp "$(realpath "$CALEPIN_BEFORE")" "$work/$config/calepin"; fi
    if ((i == 0)); then : >"$work/$config/calepin.dat"; else cp "${@:i:1}" "$work/$config/calepin.dat"; fi
    configs+=("$config")
    if [[ -n ${CALEPIN_SERIES:-} ]]; then
      mkdir "$work/$config+series"
      cp "$work/$config/calepin" "$work/$config/calepin.dat" "$work/$config+series/"
      cp "$CALEPIN_SERIES" "$work/$config+series/calepin.rep"
      configs+=("$config+series")
    fi
  done
done

# The inner shell expands the quoted script; its arguments come after it.
# shellcheck disable=SC2016
dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -euo pipefail
  cd "$0"
  runs=$1; shift
  openbox >/dev/null 2>&1 &
  wm=$!
  # The window manager lists the client windows the probe looks for.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
  configs=("$@")
  export XDG_CACHE_HOME=$PWD/cache
  cold() { [[ -z ${CALEPIN_COLD_CACHE:-} ]] || rm -rf "$XDG_CACHE_HOME"; }
  # A first round, not counted, fills the caches (fonts, libraries).
  for config in "${configs[@]}"; do
    case $config in
      bare) ./paint_probe "Reference window" ffffff ./bare_window >/dev/null ;;
      *) ./paint_probe "Calepin V1.04" ff0000 "./$config/calepin" >/dev/null ;;
    esac
  done
  for run in $(seq "$runs"); do
    n=${#configs[@]}
    for i in $(seq 0 $((n - 1))); do
      config=${configs[$(((i + run) % n))]}
      cold
      case $config in
        bare) out=$(./paint_probe "Reference window" ffffff ./bare_window) ;;
        *-empty) out=$(./paint_probe "Calepin V1.04" ff0000 "./$config/calepin") ;;
        *) out=$(./paint_probe "Calepin V1.04" 00ff00 "./$config/calepin") ;;
      esac
      echo "$run $config $out"
    done
  done
  kill "$wm"
' "$work" "$runs" "${configs[@]}" >"$work/runs"

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
field() { awk -v c="$1" -v f="$2" '$2 == c {print $f}' "$work/runs" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
echo "each run: program, ms to the window shown / to the colour painted (cpu ms then)"
for run in $(seq "$runs"); do
  awk -v r="$run" '$1 == r {printf "%s %s/%s (%s)  ", $2, $3, $4, $5} END {print ""}' "$work/runs"
done
bare_shown=$(field bare 3)
bare_painted=$(field bare 4)
echo "medians of $runs runs (ms); ratios to the bare program and to the same build's empty agenda"
printf '%-44s %6s %6s %8s %6s %7s\n' "what" "shown" "/bare" "painted" "/bare" "/empty"
for config in "${configs[@]}"; do
  build=${config%%-*}
  case $config in
    bare) what="bare Qt window, tables painted" ;;
    *-empty) what="Calepin ($build), empty file, holidays" ;;
    *-empty+series) what="Calepin ($build), empty file+series, first mark" ;;
    *) what="Calepin ($build), ${config#*-} records, first mark" ;;
  esac
  empty_painted=$bare_painted
  [[ $config != bare ]] && empty_painted=$(field "$build-empty" 4)
  s=$(field "$config" 3)
  p=$(field "$config" 4)
  printf '%-44s %6s %6s %8s %6s %7s\n' "$what" "$s" "$(ratio "$s" "$bare_shown")" \
    "$p" "$(ratio "$p" "$bare_painted")" "$(ratio "$p" "$empty_painted")"
done
