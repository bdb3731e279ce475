#!/usr/bin/env bash
# Install and uninstall into a temporary home folder, without a display:
#   install_round_trip.sh SOURCE_DIR BUILD_DIR
# The program folder's name holds what once broke the launcher.
set -euo pipefail
source_dir=$1
build_dir=$2

root=$(mktemp -d)
started=()
cleanup() {
  if [ ${#started[@]} -gt 0 ]; then kill "${started[@]}" 2>/dev/null || true; fi
  rm -rf -- "$root"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

export HOME=$root/home
mkdir -p "$HOME"
unset DISPLAY WAYLAND_DISPLAY SUDO_USER XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
export CALEPIN_HOME="$HOME/Mes agendas & co | a\\b \$x \"q\" 'été'"
export RUN_BUILD_DIR=$build_dir CALEPIN_AUTOSTART=1
program=$CALEPIN_HOME/calepin
link=$HOME/.local/bin/calepin
share=$HOME/.local/share
launcher=$share/applications/calepin.desktop
autostart=$HOME/.config/autostart/calepin.desktop
metainfo=$share/metainfo/org.calepin.Calepin.metainfo.xml

CALEPIN_NO_START=1 bash "$source_dir/scripts/run.sh" >/dev/null

# Everything in place.
[ -x "$program" ] || fail "no program in $CALEPIN_HOME"
[ "$(stat -c %a "$CALEPIN_HOME")" = 700 ] || fail "program folder is not 0700"
[ "$(readlink -- "$link" 2>/dev/null)" = "$program" ] || fail "no link $link"
for size in 16 22 24 32 48 64 128 256; do
  [ -f "$share/icons/hicolor/${size}x${size}/apps/calepin.png" ] || fail "no ${size}px icon"
done
[ -f "$share/icons/hicolor/scalable/apps/calepin.svg" ] || fail "no scalable icon"
desktop-file-validate "$launcher" || fail "launcher does not validate"
desktop-file-validate "$autostart" || fail "log-on entry does not validate"
appstreamcli validate --no-net "$metainfo" >/dev/null || fail "metainfo does not validate"
grep -qx 'Icon=calepin' "$launcher" || fail "launcher does not name the theme icon"
# The desktop's caches know the icon and the launcher, where their tools are.
if command -v gtk-update-icon-cache >/dev/null; then
  [ -f "$share/icons/hicolor/icon-theme.cache" ] || fail "icon cache not refreshed"
fi
if command -v update-desktop-database >/dev/null; then
  [ -f "$share/applications/mimeinfo.cache" ] || fail "launcher cache not refreshed"
fi

exec_line=$(grep ^Exec= "$launcher")
[ "${exec_line% %u}" != "$exec_line" ] || fail "launcher does not take the file or address it opens"
[ "$(grep ^Exec= "$autostart")" = "${exec_line% %u} --tray" ] ||
  fail "log-on entry is not the launcher with one argument"
! grep -q ^MimeType= "$autostart" || fail "log-on entry claims a file type"
# "Open with Calepin" for an invitation: the launcher handles text/calendar.
if command -v update-desktop-database >/dev/null; then
  grep -qx 'text/calendar=.*calepin.desktop;.*' "$share/applications/mimeinfo.cache" ||
    fail "launcher not offered for .ics files"
fi
grep -q calepin.desktop <<<"$(gio mime text/calendar)" ||
  fail "GLib does not offer the launcher for text/calendar"
grep -q calepin.desktop <<<"$(gio mime x-scheme-handler/webcal)" ||
  fail "GLib does not offer the launcher for webcal:// links"

# Started through the link, the program reads the data file beside the real
# executable: that one is empty, so argument mode quits at once. Without a
# data file it would stay in the tray until the timeout.
: > "$CALEPIN_HOME/calepin.dat"
QT_QPA_PLATFORM=offscreen timeout 20 "$link" x || fail "the link did not use the program's data file"
[ ! -e "$HOME/.local/bin/calepin.dat" ] || fail "a data file appeared beside the link"

# The launcher starts the program, as a desktop does (GLib). Installing again
# while that copy runs replaces the file under it by a rename and starts no
# second copy.
QT_QPA_PLATFORM=offscreen gio launch "$launcher"
for _ in $(seq 100); do
  pid=$(bash "$source_dir/scripts/running.sh" "$CALEPIN_HOME" || true)
  [ -z "$pid" ] || break
  sleep 0.1
done
[ -n "$pid" ] || fail "the launcher did not start the program"
started+=("$pid")
output=$(bash "$source_dir/scripts/run.sh")
grep -q "already running" <<<"$output" || fail "no word of the running copy: $output"
kill -0 "$pid" || fail "the running copy stopped"
[ "$(readlink "/proc/$pid/exe")" = "$program (deleted)" ] ||
  fail "the running program was written over, not replaced"
if bash "$source_dir/scripts/uninstall.sh" >/dev/null 2>&1; then
  fail "uninstall went ahead while a copy runs"
fi
kill "$pid"
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
started=()

# Uninstall keeps only the agenda's files (the alarm state is written at quit),
# --purge takes them too.
bash "$source_dir/scripts/uninstall.sh" >/dev/null
left=$(cd "$HOME" && find . ! -type d | sort)
agenda=./${CALEPIN_HOME#"$HOME"/}
[ "$left" = "$(printf '%s\n' "$agenda/calepin.alm" "$agenda/calepin.dat")" ] ||
  fail "left after uninstall: $left"
bash "$source_dir/scripts/uninstall.sh" --purge >/dev/null
left=$(cd "$HOME" && find . ! -type d)
[ -z "$left" ] || fail "left after --purge: $left"
[ ! -e "$CALEPIN_HOME" ] || fail "program folder left after --purge"
echo "install round trip: ok"
