#!/usr/bin/env bash
# The Debian 12 packages Calepin needs to build and run, plus any named on the
# command line, installed when missing: as root directly, as a user through
# sudo (which asks for the password once); with neither, it says the one
# command to run as root and fails.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config qt6-base-dev libicu-dev libical-dev libxxhash-dev
          libxcb1-dev libxcb-res0-dev libqt6widgets6 qt6-qpa-plugins libxcb-cursor0 qt6-translations-l10n fonts-liberation
          libcanberra-dev libcanberra-pulse sound-theme-freedesktop
          vdirsyncer libsecret-tools qtkeychain-qt6-dev
          "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  if command -v sudo >/dev/null 2>&1; then
    echo "Installing them through sudo." >&2
    if sudo bash "$0" "$@"; then exit 0; fi
  fi
  echo "Install them once, as root, then run this again:" >&2
  echo "    su -c 'apt-get update && apt-get install -y ${missing[*]}'" >&2
  exit 1
fi
apt-get update -qq
options=(-y -qq)
[ -n "${PACKAGES_NO_RECOMMENDS:-}" ] && options+=(--no-install-recommends)
DEBIAN_FRONTEND=noninteractive apt-get install "${options[@]}" "${missing[@]}"
