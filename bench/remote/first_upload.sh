#!/usr/bin/env bash
# The first upload of a data file's records to a CalDAV server, end to end, and
# a cycle with nothing to do after it: Radicale on 127.0.0.1 (a free port, a
# throwaway storage, an htpasswd login), started here and stopped by its pid.
#   bench/remote/first_upload.sh [records]    (1000)
set -euo pipefail
build=${BENCH_BUILD_DIR:-build-bench}
count=${1:-1000}
work=$(mktemp -d)
radicale_pid=
cleanup() {
  if [ -n "$radicale_pid" ]; then kill "$radicale_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 -c "import bcrypt; print('marie:' + bcrypt.hashpw(b'bon-mot', bcrypt.gensalt(4)).decode())" >"$work/users"
cat >"$work/radicale.conf" <<CONF
[server]
hosts = 127.0.0.1:$port
[auth]
type = htpasswd
htpasswd_filename = $work/users
htpasswd_encryption = bcrypt
[storage]
filesystem_folder = $work/storage
CONF
/usr/bin/radicale --config "$work/radicale.conf" 2>"$work/radicale.log" &
radicale_pid=$!
for _ in $(seq 100); do
  if /usr/bin/python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null; then break; fi
  sleep 0.1
done
url="http://127.0.0.1:$port/"
/usr/bin/python3 "$(dirname "$0")/../../tests/remote/caldav_peer.py" "$url" marie bon-mot mkcal agenda
printf '#!/bin/sh\necho bon-mot\n' >"$work/password.sh"
chmod 700 "$work/password.sh"
"$build/bench/remote/sync_round" "$url" marie "$work/password.sh" agenda "$count"
echo "events on the server: $(/usr/bin/python3 "$(dirname "$0")/../../tests/remote/caldav_peer.py" "$url" marie bon-mot list agenda | wc -l)"
