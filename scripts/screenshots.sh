#!/usr/bin/env bash
# Takes the README's pictures from the real program: Calepin on its own Xvfb
# with openbox, in French, its clock set by faketime to a fixed morning, a few
# records in its data file. docs/annee.png is the year with the pointer on a
# day that holds records (its hint shown); docs/jour.png is that day's editor, its 14H row chosen.
# Usage: scripts/screenshots.sh [calepin] [output folder]
#   (default: the default preset's build/app/calepin, built when missing; docs/)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/packages.sh xvfb openbox xdotool x11-utils imagemagick faketime
bin=${1:-}
if [ -z "$bin" ]; then
  build=${BUILD_DIR:-build}
  [ -f "$build/CMakeCache.txt" ] || cmake --preset default -B "$build" >/dev/null
  cmake --build "$build" --target calepin >/dev/null
  bin=$build/app/calepin
fi
bin=$(realpath "$bin")
out=$(realpath "${2:-docs}")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$bin" "$work/calepin"
# Windows-1252, CR LF, as the program writes its file.
e=$(printf '\xe9')
printf '%s\r\n' \
  "26/05/01  7H  F${e}te du travail : march${e} aux fleurs" \
  "26/06/15  9HV Dentiste (Cabinet du Dr Martin)" \
  "26/06/15 14H  R${e}union budget, salle 4" \
  "26/06/15 18H  Appeler Marie pour les vacances" \
  "26/06/19 12H  D${e}jeuner avec Paul" \
  "26/07/03 10H  Contr${e}le technique de la voiture" \
  "26/09/01  8H  Rentr${e}e des classes" \
  "26/12/24 20H  R${e}veillon chez Claire" > "$work/calepin.dat"

# The inner shell expands the quoted script; its arguments come after it.
# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -euo pipefail
  cd "$0"
  out=$1
  ready=$PWD/openbox-ready
  openbox --startup "touch $ready" >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 100); do [ -e "$ready" ] && break; sleep 0.1; done
  # Qt takes its language from LANG; LC_CTYPE keeps a locale this machine has.
  LANG=fr_FR.UTF-8 LC_CTYPE=C.UTF-8 faketime -f "@2026-06-15 10:00:00" ./calepin \
    >calepin.log 2>&1 &
  app=$!
  window() {
    for _ in $(seq 100); do
      id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) || true
      [ -n "$id" ] && { echo "$id"; return; }
      sleep 0.1
    done
    echo "no window named $1" >&2
    return 1
  }
  # The frame openbox draws around a window: its geometry on the root.
  frame() {
    local id=$1
    while :; do
      parent=$(xwininfo -children -id "$id" | sed -n "s/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p")
      [ "$(xwininfo -root | sed -n "s/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p")" = "$parent" ] && break
      id=$parent
    done
    xwininfo -id "$id" | awk "/Absolute upper-left X/{x=\$4} /Absolute upper-left Y/{y=\$4}
      /Width:/{w=\$2} /Height:/{h=\$2} END{print w \"x\" h \"+\" x \"+\" y}"
  }
  main=$(window "Calepin V1.04")
  xdotool windowmove --sync "$main" 0 0
  sleep 2
  # The cell of 15 June, measured from the window'"'"'s corner on this layout
  # (four months a row, Liberation Sans).
  origin=$(xwininfo -id "$main" | awk "/Absolute upper-left X/{x=\$4} /Absolute upper-left Y/{y=\$4} END{print x, y}")
  day_x=$((${origin% *} + 191)); day_y=$((${origin#* } + 213))
  xdotool mousemove "$day_x" "$day_y"
  sleep 0.3
  xdotool mousemove "$((day_x + 1))" "$day_y"
  sleep 2
  import -window root -crop "$(frame "$main")" +repage "$out/annee.png"
  xdotool click --repeat 2 --delay 80 1
  editor=$(window "15 juin 2026")
  sleep 1
  # The 14H row, so that "Acquiter alarme" is enabled for it.
  xdotool key --delay 100 Down Down Down Down Down Down Down
  sleep 1
  import -window root -crop "$(frame "$editor")" +repage "$out/jour.png"
  kill "$app" "$wm" 2>/dev/null || true
  wait 2>/dev/null || true
' "$work" "$out"
echo "Screenshots: $out/annee.png, $out/jour.png"
