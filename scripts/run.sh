#!/usr/bin/env bash
# Sets up, builds and installs Calepin for the user who runs it, then starts
# it. Missing Debian packages are installed first (through sudo for a user,
# which asks for the password once). Run it as yourself, not through sudo:
#   $CALEPIN_HOME (default ~/Calepin)  the program, and its data file calepin.dat
#   ~/.local/bin/calepin               a link to the program
#   ~/.local/share/...                 launcher, theme icons, AppStream metainfo
#   CALEPIN_AUTOSTART=1                also a log-on entry in ~/.config/autostart
#   CALEPIN_NO_START=1                 install only
set -euo pipefail

if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ]; then
  echo "Run this as $SUDO_USER, without sudo: it asks sudo itself for the packages only." >&2
  exit 1
fi
# Made absolute before leaving the caller's folder.
home=$(realpath -ms -- "${CALEPIN_HOME:-$HOME/Calepin}")
prefix=$HOME/.local
cd "$(dirname "$0")/.."
bash scripts/packages.sh

build=${RUN_BUILD_DIR:-build-run}
if [ ! -f "$build/CMakeCache.txt" ]; then
  # The release preset (CMakePresets.json): optimised, no tests, no benchmarks.
  cmake --preset release -B "$build" >/dev/null
fi
cmake --build "$build" --target calepin
# The program is replaced by a rename: a running copy goes on with its own file.
CALEPIN_HOME=$home cmake --install "$build" --prefix "$prefix" >/dev/null
rm -f -- "$home/calepin.png"  # left by earlier installs
bash scripts/refresh_caches.sh "$prefix"

launcher=$prefix/share/applications/calepin.desktop
autostart=${XDG_CONFIG_HOME:-$HOME/.config}/autostart
if [ "${CALEPIN_AUTOSTART:-0}" = 1 ]; then
  # The launcher with one argument in place of the file or address it opens: tray only,
  # quits at once when nothing is pending today. It opens no file type or link.
  mkdir -p "$autostart"
  sed -e 's/^\(Exec=.*\) %u$/\1 --tray/' -e '/^MimeType=/d' "$launcher" \
    > "$autostart/calepin.desktop.new"
  mv -f -- "$autostart/calepin.desktop.new" "$autostart/calepin.desktop"
fi

echo "Calepin installed in $home (data file: $home/calepin.dat); 'calepin' runs it."
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "$prefix/bin is not on your PATH yet (Debian's ~/.profile adds it at your next log-on)." ;;
esac
if [ "${CALEPIN_NO_START:-0}" = 1 ]; then
  exit 0
fi
pids=$(bash scripts/running.sh "$home" || true)
if [ -n "$pids" ]; then
  echo "Calepin is already running from $home (process ${pids//$'\n'/, })." \
       "Not starting a second copy: quit it and start it again for the new build."
  exit 0
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No graphical session here: start Calepin from your desktop's menu." >&2
  exit 0
fi
cd "$home"
nohup "$home/calepin" >/dev/null 2>&1 &
pid=$!
sleep 1
if ! kill -0 "$pid" 2>/dev/null; then
  echo "Calepin stopped at once: run 'calepin' in a terminal to see why." >&2
  exit 1
fi
echo "Started (process $pid)."
