#!/usr/bin/env bash
# The built program syncing as a user's would: its account saved, the password
# in a real secret store (gnome-keyring on a private session bus), Radicale on
# 127.0.0.1, the program under Xvfb. At start its record reaches the server,
# and at the next start an event made on the server meanwhile reaches the
# data file. Every process is stopped by its pid.
#   program_sync.sh PROGRAM PEER
set -euo pipefail
if [ -z "${CALEPIN_SYNC_IN_BUS:-}" ]; then
  CALEPIN_SYNC_IN_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
program=$1
peer=$2
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/app" "$work/srv"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'essai' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
pids+=($!)

port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
url="http://127.0.0.1:$port/"
/usr/bin/python3 -c "import bcrypt; print('marie:' + bcrypt.hashpw(b'bon-mot', bcrypt.gensalt(4)).decode())" >"$work/srv/users"
printf '[server]\nhosts = 127.0.0.1:%s\n[auth]\ntype = htpasswd\nhtpasswd_filename = %s\nhtpasswd_encryption = bcrypt\n[storage]\nfilesystem_folder = %s\n' \
  "$port" "$work/srv/users" "$work/srv/storage" >"$work/srv/radicale.conf"
/usr/bin/radicale --config "$work/srv/radicale.conf" 2>"$work/srv/log" &
pids+=($!)
until /usr/bin/python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null; do sleep 0.1; done
/usr/bin/python3 "$peer" "$url" marie bon-mot mkcal agenda

cp "$program" "$work/app/calepin"
printf '26/12/15 14H  Dentiste\r\n' >"$work/app/calepin.dat"
# The folder the program keeps the account in: named from the data file's
# real path (its stable hash), as the program names it.
id=$(/usr/bin/python3 -c "
import os, sys
h = 14695981039346656037
for c in os.path.realpath(sys.argv[1]).encode():
    h = ((h ^ c) * 1099511628211) % (1 << 64)
print('%016x' % h)" "$work/app/calepin.dat")
account=$XDG_DATA_HOME/calepin/caldav/$id
mkdir -p "$account"
printf '{"adresse": "%s", "identifiant": "marie", "calendrier": "agenda"}' "$url" >"$account/compte.json"
# The keyring answers once it has taken its name on the bus.
for _ in $(seq 100); do
  if printf 'bon-mot' | secret-tool store --label=Calepin server calepin-caldav user "$id" 2>/dev/null; then break; fi
  sleep 0.1
done
[ "$(secret-tool lookup server calepin-caldav user "$id")" = bon-mot ]

display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
until xdpyinfo -display "$display" >/dev/null 2>&1; do sleep 0.1; done

start_and_wait() {  # the command that must come true, and its arguments
  DISPLAY=$display TZ=Europe/Paris "$work/app/calepin" >>"$work/app.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  for _ in $(seq 600); do
    if "$@"; then kill "$pid"; wait "$pid" 2>/dev/null || true; return 0; fi
    sleep 0.1
  done
  echo "FAIL: not seen: $*" >&2
  cat "$work/app.log" >&2
  return 1
}
on_server() { /usr/bin/python3 "$peer" "$url" marie bon-mot list agenda | grep -q "$1"; }
in_file() { grep -q "$1" "$work/app/calepin.dat"; }

start_and_wait on_server "2026-12-15T14:00:00+01:00	Dentiste"
# The configuration names the password command, never the password.
grep -q '"/usr/bin/secret-tool", "lookup", "server", "calepin-caldav", "user", "'"$id"'"' "$account/vdirsyncer.conf"
if grep -q bon-mot "$account"/* 2>/dev/null; then echo "FAIL: the password is in a file" >&2; exit 1; fi

/usr/bin/python3 "$peer" "$url" marie bon-mot put agenda phone-1 20261218T093000 Coiffeur
start_and_wait in_file "26/12/18  9H  9h30 Coiffeur"
echo "ok"
