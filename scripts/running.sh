# shellcheck shell=bash
# Sourced by run.sh and uninstall.sh.
# CalepinRunningFrom FOLDER: prints the process ids of the copies of Calepin run
# from FOLDER, and fails when there is none. A copy whose file was replaced
# still shows its old path, marked "(deleted)".
CalepinRunningFrom() {
  local exe found=1 pid
  for exe in /proc/[0-9]*/exe; do
    case "$(readlink -- "$exe" 2>/dev/null)" in
      "$1/calepin" | "$1/calepin (deleted)")
        pid=${exe#/proc/}
        echo "${pid%/exe}"
        found=0
        ;;
    esac
  done
  return $found
}
