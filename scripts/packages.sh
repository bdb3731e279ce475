#!/usr/bin/env bash
# The Debian 12 packages Calepin needs to build and run, plus any named on the
# command line. As root it installs the missing ones:
#     sudo bash scripts/packages.sh
# As a user it only checks, and says what to run when something is missing.
set -euo pipefail

packages=(build-essential cmake ninja-build qt6-base-dev libicu-dev libxcb1-dev
          libqt6widgets6 qt6-qpa-plugins libxcb-cursor0 qt6-translations-l10n fonts-liberation
          "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them first, as root: sudo bash scripts/packages.sh" >&2
  exit 1
fi
apt-get update -qq
options=(-y -qq)
[ -n "${PACKAGES_NO_RECOMMENDS:-}" ] && options+=(--no-install-recommends)
DEBIAN_FRONTEND=noninteractive apt-get install "${options[@]}" "${missing[@]}"
