#!/usr/bin/env bash
# refresh_caches.sh PREFIX: after the icons or the launcher under PREFIX/share
# came or went, refreshes the desktop's caches of them, where their tools are
# installed, and says nothing when they are not. A cache of a folder left with
# nothing of its kind is removed rather than refreshed.
set -uo pipefail
icons=$1/share/icons/hicolor
applications=$1/share/applications

if [ -d "$icons" ]; then
  if [ -z "$(find "$icons" -mindepth 2 -type f -print -quit)" ]; then
    rm -f -- "$icons/icon-theme.cache"
  elif command -v gtk-update-icon-cache >/dev/null 2>&1; then
    gtk-update-icon-cache -f -t -q "$icons" >/dev/null 2>&1 || true
  fi
fi
if [ -d "$applications" ]; then
  if [ -z "$(find "$applications" -name '*.desktop' -print -quit)" ]; then
    rm -f -- "$applications/mimeinfo.cache"
  elif command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database -q "$applications" >/dev/null 2>&1 || true
  fi
fi
exit 0
