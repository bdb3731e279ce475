#!/usr/bin/env bash
# Removes every file scripts/run.sh put in place, from the install manifest of
# its build folder (RUN_BUILD_DIR, build-run by default). The agenda's files
# (calepin.dat, its repeated records calepin.rep, its alarm state calepin.alm)
# and this machine's calendar settings ($XDG_DATA_HOME/calepin) stay unless
# --purge is given. Honours CALEPIN_HOME as run.sh does.
set -euo pipefail

purge=0
case "${1:-}" in
  "") ;;
  --purge) purge=1 ;;
  *)
    echo "Usage: bash scripts/uninstall.sh [--purge]  (--purge also deletes the records)" >&2
    exit 2
    ;;
esac
home=$(realpath -ms -- "${CALEPIN_HOME:-$HOME/Calepin}")
# A running copy would write its data file again, and its lock file.
pids=$(bash "$(dirname "$0")/running.sh" "$home" || true)
if [ -n "$pids" ]; then
  echo "Calepin is running from $home (process ${pids//$'\n'/, }): quit it first." >&2
  exit 1
fi

# What the last install put in place, as `cmake --install` listed it. The PATH
# link only when it leads to this program.
manifest=${RUN_BUILD_DIR:-build-run}/install_manifest.txt
case "$manifest" in /*) ;; *) manifest=$(dirname "$0")/../$manifest ;; esac
if [ ! -f "$manifest" ]; then
  echo "No install manifest ($manifest): run 'CALEPIN_NO_START=1 bash scripts/run.sh'" \
       "once to list the installed files again, then this." >&2
  exit 1
fi
# The prefix the install was given: where it put the launcher.
launcher_suffix=/share/applications/calepin.desktop
launcher=$(grep -m1 -F -- "$launcher_suffix" "$manifest" || true)
prefix=${launcher%"$launcher_suffix"}
if [ -z "$launcher" ] || [ "$prefix$launcher_suffix" != "$launcher" ]; then
  echo "The install manifest ($manifest) names no launcher: run" \
       "'CALEPIN_NO_START=1 bash scripts/run.sh' once to list the installed files again." >&2
  exit 1
fi
# The program itself goes below, with what an interrupted install left; one
# the manifest names in another folder than $home is left alone: no running
# check was made there.
while IFS= read -r file || [ -n "$file" ]; do
  case "$file" in
    "$prefix/bin/calepin")
      if [ -L "$file" ] && [ "$(readlink -- "$file")" = "$home/calepin" ]; then rm -f -- "$file"; fi
      ;;
    "$prefix"/*) rm -f -- "$file" ;;
  esac
done < "$manifest"
# Written by run.sh itself, beside the install.
rm -f -- "${XDG_CONFIG_HOME:-$HOME/.config}/autostart/calepin.desktop"
bash "$(dirname "$0")/refresh_caches.sh" "$prefix"
# The program, what an interrupted install or save left, and the lock file and
# icon copy of earlier installs.
agenda=(calepin.dat calepin.rep calepin.alm)
rm -f -- "$home/calepin" "$home/calepin.new" "$home/calepin.png" "$home/calepin.dat.lock"
for name in "${agenda[@]}"; do
  rm -f -- "$home/~$name".*.tmp "$home/.$name".tmp-*
done
# Only ever a time saver: the days of repeated records worked out last time.
rm -rf -- "${XDG_CACHE_HOME:-$HOME/.cache}/calepin"
if [ "$purge" = 1 ]; then
  for name in "${agenda[@]}"; do rm -f -- "${home:?}/$name"; done
  rm -rf -- "${XDG_DATA_HOME:-$HOME/.local/share}/calepin"
fi
rmdir -- "$home" 2>/dev/null || true

if [ -e "$home/calepin.dat" ]; then
  echo "Calepin removed. Your records stay in $home (calepin.dat, calepin.rep, calepin.alm)" \
       "(bash scripts/uninstall.sh --purge deletes them)."
else
  echo "Calepin removed."
fi
