#!/usr/bin/env bash
# Installs what Calepin needs (Debian 12, as root), builds it, puts the program
# into $CALEPIN_HOME (default: ~/Calepin, where calepin.dat lives beside it),
# installs a desktop launcher (and, with CALEPIN_AUTOSTART=1, a log-on entry)
# and starts Calepin in normal mode.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build qt6-base-dev libicu-dev libgtest-dev libgmock-dev
          libbenchmark-dev fonts-liberation qt6-translations-l10n
          libqt6widgets6 qt6-qpa-plugins libxcb-cursor0)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]} (run this script as root once)" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

build=${RUN_BUILD_DIR:-build-run}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCALEPIN_BUILD_TESTS=OFF -DCALEPIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target calepin

# The program keeps its data beside itself: install it outside the build tree
# so a rebuild or a removed build folder never takes calepin.dat with it.
home=${CALEPIN_HOME:-$HOME/Calepin}
mkdir -p "$home"
install -m 755 "$build/app/calepin" "$home/calepin.new"
mv -f "$home/calepin.new" "$home/calepin"
install -m 644 desktop/resources/calepin.png "$home/calepin.png"

apps=${XDG_DATA_HOME:-$HOME/.local/share}/applications
mkdir -p "$apps"
sed -e "s|@EXEC@|\"$home/calepin\"|" -e "s|@ICON@|$home/calepin.png|" app/calepin.desktop \
    > "$apps/calepin.desktop"

# CALEPIN_AUTOSTART=1: also start Calepin at log-on in argument mode (tray only,
# quits at once when nothing is pending today).
if [ "${CALEPIN_AUTOSTART:-0}" = 1 ]; then
  autostart=${XDG_CONFIG_HOME:-$HOME/.config}/autostart
  mkdir -p "$autostart"
  sed -e "s|@EXEC@|\"$home/calepin\" --tray|" -e "s|@ICON@|$home/calepin.png|" app/calepin.desktop \
      > "$autostart/calepin.desktop"
fi

echo "Calepin installed in $home (data file: $home/calepin.dat)"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No graphical session here: start $home/calepin from your desktop." >&2
  exit 0
fi
cd "$home"
nohup "$home/calepin" >/dev/null 2>&1 &
echo "Started (process $!)."
