#!/usr/bin/env bash
# What Calepin costs while idle, waiting in the tray with one record pending:
# wakeups (context switches of all its threads) and CPU time a minute, beside
# the bare Qt program (bare_window --idle: no window, a timer every 10 s, as
# the alarm tick), in each state of the notification area:
#   xembed  an XEmbed tray (trayer), no session bus
#   none    no tray and no session bus
#   bus     no tray, a session bus (dbus-run-session)
#   sni     a StatusNotifierItem host (Xfce's panel) on a session bus
# Each state runs on an Xvfb of its own. Measured after CALEPIN_IDLE_SETTLE
# seconds (default 40: past the 30 s a start waits for a notification area,
# and the window shown when none came), for SECONDS (default 120).
# Usage: bench/app/idle_cpu.sh CALEPIN BARE_WINDOW [AGENDA] [SECONDS]
#   AGENDA: a data file, default $CALEPIN_BENCH_DATA/100000/agenda.dat
#   (bench/core/make_data.sh); today's records in it are replaced by one
#   pending at 23H. CALEPIN_IDLE_STATES picks states (default all four);
#   CALEPIN_BEFORE=/path/to/an/older/calepin runs that build beside, in the
#   same sessions.
set -euo pipefail

if [ "${1:-}" = --inside ]; then
  # One state, inside its X server (and its bus): prints one table row.
  state=$2 work=$3 bare=$4 settle=$5 period=$6
  export HOME=$work XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  helpers=()
  case $state in
    xembed)
      trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
      helpers+=($!) ;;
    sni)
      config=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
      mkdir -p "$config"
      cp "$(dirname "$0")/../../tests/xdesktop/xfce4-panel.xml" "$config"
      xfce4-panel --disable-wm-check >/dev/null 2>&1 &
      helpers+=($!)
      for _ in $(seq 100); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
          org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher 2>/dev/null |
          grep -q "boolean true" && break
        sleep 0.2
      done ;;
  esac
  sleep 2
  (cd "$work" && exec ./calepin --tray >/dev/null 2>&1) &
  app=$!
  "$bare" --idle >/dev/null 2>&1 &
  reference=$!
  before=
  if [ -d "$work/before" ]; then
    (cd "$work/before" && exec ./calepin --tray >/dev/null 2>&1) &
    before=$!
  fi
  # CPU ns (scheduler run time), clock ticks, context switches, threads.
  snapshot() {
    local ns=0 switches=0 threads=0 run rest task
    for task in /proc/"$1"/task/*; do
      read -r run rest <"$task/schedstat"
      ns=$((ns + run))
      switches=$((switches + $(awk '/ctxt_switches/ {s += $2} END {print s}' "$task/status")))
      threads=$((threads + 1))
    done
    echo "$ns $(awk '{print $14 + $15}' "/proc/$1/stat") $switches $threads"
  }
  sleep "$settle"
  read -r -a app0 <<<"$(snapshot $app)"
  read -r -a ref0 <<<"$(snapshot $reference)"
  [ -z "$before" ] || read -r -a old0 <<<"$(snapshot "$before")"
  sleep "$period"
  read -r -a app1 <<<"$(snapshot $app)"
  read -r -a ref1 <<<"$(snapshot $reference)"
  [ -z "$before" ] || read -r -a old1 <<<"$(snapshot "$before")"
  docked=-
  if [ "$state" = sni ]; then
    items=$(dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher \
      /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
      string:org.kde.StatusNotifierWatcher string:RegisteredStatusNotifierItems 2>/dev/null)
    case $items in *string*) docked=yes ;; *) docked=no ;; esac
  fi
  kill "$app" "$reference" $before "${helpers[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  tick=$(getconf CLK_TCK)
  awk -v s="$state" -v p="$period" -v t="$tick" -v d="$docked" \
    -v a0="${app0[*]}" -v a1="${app1[*]}" -v r0="${ref0[*]}" -v r1="${ref1[*]}" \
    -v o0="${old0[*]:-}" -v o1="${old1[*]:-}" 'BEGIN {
      split(a0, a, " "); split(a1, b, " "); split(r0, c, " "); split(r1, e, " ")
      m = p / 60
      aw = (b[3] - a[3]) / m; rw = (e[3] - c[3]) / m; ac = (b[1] - a[1]) / 1e6 / m
      printf "| %s | %.1f | %.2f | %.1f | %d | %.1f | %.2f | %.1f | %s | %s |", s, aw, ac,
        (b[2] - a[2]) * 1000 / t / m, b[4], rw, (e[1] - c[1]) / 1e6 / m, 2 * rw + 6,
        (aw <= 2 * rw + 6 && ac <= 30) ? "yes" : "NO", d
      if (o0 != "") {
        split(o0, f, " "); split(o1, g, " ")
        printf " %.1f | %.2f |", (g[3] - f[3]) / m, (g[1] - f[1]) / 1e6 / m
      }
      printf "\n"
      if (a[4] != b[4]) printf "(calepin threads changed: %d to %d)\n", a[4], b[4]
    }'
  exit 0
fi

bin=$(realpath "$1")
bare=$(realpath "$2")
agenda=${3:-${CALEPIN_BENCH_DATA:-/tmp/calepin-bench}/100000/agenda.dat}
period=${4:-120}
settle=${CALEPIN_IDLE_SETTLE:-40}
states=${CALEPIN_IDLE_STATES:-xembed none bus sni}
self=$(realpath "$0")
[ "$(date +%H)" -lt 22 ] || echo "warning: the 23H record falls due within the hour" >&2

echo "idle ${period} s after ${settle} s, $(wc -l <"$agenda") records in $agenda"
echo
header="| state | Calepin wakeups/min | Calepin CPU ms/min | (clock ticks, ms/min) | threads"
header+=" | bare wakeups/min | bare CPU ms/min | target wakeups/min | met | SNI item |"
rule="|---|---|---|---|---|---|---|---|---|---|"
if [ -n "${CALEPIN_BEFORE:-}" ]; then
  header+=" before: wakeups/min | before: CPU ms/min |"
  rule+="---|---|"
fi
echo "$header"
echo "$rule"
for state in $states; do
  work=$(mktemp -d)
  cp "$bin" "$work/calepin"
  # Today's records out, one pending at 23H in their place (the file is sorted).
  LC_ALL=C awk -v today="$(date +%y/%m/%d)" '
    !done && substr($0, 1, 8) > today { printf "%s 23H  Rappel\r\n", today; done = 1 }
    substr($0, 1, 8) != today { print }
    END { if (!done) printf "%s 23H  Rappel\r\n", today }' "$agenda" >"$work/calepin.dat"
  # An older build beside it, in the same session, on its own copy.
  if [ -n "${CALEPIN_BEFORE:-}" ]; then
    mkdir "$work/before"
    cp "$CALEPIN_BEFORE" "$work/before/calepin"
    cp "$work/calepin.dat" "$work/before/calepin.dat"
  fi
  inside=("$self" --inside "$state" "$work" "$bare" "$settle" "$period")
  # The helpers' messages go to a log, shown only when no row came.
  case $state in
    xembed | none)
      DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null \
        xvfb-run -a -s "-screen 0 1280x1024x24" "${inside[@]}" 2>"$work/log" ;;
    bus | sni)
      xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "${inside[@]}" 2>"$work/log" ;;
  esac >"$work/row" || true
  # Only the row: a helper the bus starts may write to its output too.
  if grep -q "^| $state " "$work/row"; then
    grep -E "^\| $state |^\(" "$work/row"
  else
    cat "$work/row" "$work/log" >&2
  fi
  rm -rf "$work"
done
