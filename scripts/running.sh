#!/usr/bin/env bash
# running.sh FOLDER: prints the process ids of the copies of Calepin run from
# FOLDER, one a line, and fails when there is none. A copy whose file was
# replaced still shows its old path, marked "(deleted)".
set -uo pipefail
found=1
for exe in /proc/[0-9]*/exe; do
  case "$(readlink -- "$exe" 2>/dev/null)" in
    "$1/calepin" | "$1/calepin (deleted)")
      pid=${exe#/proc/}
      echo "${pid%/exe}"
      found=0
      ;;
  esac
done
exit $found
