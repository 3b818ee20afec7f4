#!/usr/bin/env bash
# Test fixture of the HTTP tests: makes a test CA, a server certificate for
# localhost signed by it and a self-signed one, starts the test server, and
# makes the CA trusted inside the Wine prefix only (TERVAST_WINEPREFIX, by default
# the build's); "stop" undoes it. The https listener takes the port given,
# or a free one; "start" prints the ports ("https PORT" among them).
# Usage: server.sh start|stop <state folder> <ca_trust.exe> [https port]
# Files put into <state folder>/static/ are served at
# https://localhost:PORT/static/NAME.
set -euo pipefail
action=$1 dir=$(realpath -m "$2") trust=$(realpath "$3") https_port=${4:-0}
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../scripts/wine-run.sh"
winpath() { echo "Z:${1//\//\\}"; }

stop() {
  if [ -f "$dir/server.pid" ]; then
    kill "$(cat "$dir/server.pid")" 2>/dev/null || true
    rm -f "$dir/server.pid"
  fi
  if [ -f "$dir/ca.pem" ]; then
    "$wine_run" "$trust" remove "$(winpath "$dir/ca.pem")" || true
  fi
  rm -f "$dir/ports.txt"
}

start() {
  stop
  mkdir -p "$dir"
  cd "$dir"
  rm -f ca.* server.* selfsigned.*
  openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 \
    -subj "/CN=Tervast Test CA" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/CN=localhost" 2>/dev/null
  printf 'subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' > server.ext
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 \
    -extfile server.ext 2>/dev/null
  openssl req -x509 -newkey rsa:2048 -nodes -keyout selfsigned.key -out selfsigned.pem -days 2 \
    -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost" 2>/dev/null
  setsid python3 "$here/http_test_server.py" --dir "$dir" --https-port "$https_port" >"$dir/server.log" 2>&1 </dev/null &
  echo $! > server.pid
  for _ in $(seq 100); do
    [ -f ports.txt ] && break
    sleep 0.1
  done
  [ -f ports.txt ] || { echo "test server did not start"; cat server.log; exit 1; }
  "$wine_run" "$trust" add "$(winpath "$dir/ca.pem")"
  cat ports.txt
}

"$action"
