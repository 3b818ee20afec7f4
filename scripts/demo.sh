#!/usr/bin/env bash
# One whole update run of the tool in the demo prefix (build/demo-prefix),
# called by scripts/run.sh once the build and the prefix exist.
#   scripts/demo.sh BUILD_DIR drive|watch
# drive: the demo driver presses the start button and closes the target;
# watch: the user does, the driver only reports. Needs DISPLAY (Xvfb or real).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath "$1") mode=$2
export TERVAST_WINEPREFIX=$root/build/demo-prefix
source scripts/wine-env.sh

demo=$root/build/demo
app=$demo/app
state=$demo/server
trust=$build/tests/server/ca_trust.exe
driver=$build/tests/demo/demo_driver.exe
winpath() { echo "Z:${1//\//\\}"; }

fail() {
  echo "DEMO FAILED: $*" >&2
  exit 1
}

cleanup() {
  local rc=$?
  bash tests/server/server.sh stop "$state" "$trust" >/dev/null 2>&1 || true
  wineserver -k 2>/dev/null || true
  exit $rc
}

for f in "$build/app/_Tervast64.exe" "$trust" "$driver" "$build/tests/fixtures/fixture_japanese.exe" \
         "$build/tests/fixtures/fixture_new_target.exe"; do
  [ -f "$f" ] || fail "$f is missing: build $build first"
done
[ -f "$WINEPREFIX/.tervast-ready" ] || fail "no demo prefix: run scripts/run.sh"

# A server or wineserver left by an interrupted run goes first.
bash tests/server/server.sh stop "$state" "$trust" >/dev/null 2>&1 || true
wineserver -k 2>/dev/null || true
trap cleanup EXIT
rm -rf "$demo"
mkdir -p "$app" "$state/static"
# One wineserver for the whole run, started under this display.
wineserver -p

echo "== local HTTPS server (test CA trusted in build/demo-prefix only)"
bash tests/server/server.sh start "$state" "$trust" >"$demo/server-start.log" 2>&1 ||
  { cat "$demo/server-start.log"; fail "the test server did not start"; }
port=$(awk '$1 == "https" { print $2 }' "$state/ports.txt")
[ -n "$port" ] || fail "no https port in $state/ports.txt"
# The tool turns "http:" into "https:", as it does for a real release address.
address="http://localhost:$port/static/release.zip"
echo "release address in the target's InternalName: $address"

cp "$build/app/_Tervast64.exe" "$app/"
cp "$build/tests/fixtures/fixture_japanese.exe" "$app/target.exe"
wine64 "$driver" set-version "$(winpath "$app/target.exe")" "InternalName=$address" \
  >"$demo/set-version.log" 2>&1 </dev/null || { cat "$demo/set-version.log"; fail "cannot set the target's version strings"; }

release=$(mktemp -d)
cp "$build/tests/fixtures/fixture_new_target.exe" "$release/target.exe"
(cd "$release" && zip -q -X "$state/static/release.zip" target.exe)
rm -rf "$release"
echo "release archive: $state/static/release.zip"

echo "== starting the target and the tool"
wine64 "$app/target.exe" >"$demo/target.log" 2>&1 </dev/null &
wine64 "$app/_Tervast64.exe" "$(winpath "$app/target.exe")" >"$demo/tool.log" 2>&1 </dev/null &
tool_pid=$!
if [ "$mode" = watch ]; then
  echo "In the tool's window press 「バージョンアップを開始する」, then close the window"
  echo "\"Tervast fixture japanese\" when the message window asks for it. This script waits."
fi
signal=$demo/signal
wine64 "$driver" "$mode" "$(winpath "$app/target.exe")" "$(winpath "$signal")" >"$demo/driver.txt" 2>&1 </dev/null &
driver_pid=$!

# Screenshots of the Wine desktop window (the whole screen when there is
# none): the server's details before the start, and the final status, which
# stays about 4 s before the tool ends itself.
shoot() {
  local window
  window=$(xdotool search --name 'Wine desktop' 2>/dev/null | head -n 1 || true)
  import -window "${window:-root}" "$1" 2>/dev/null
}
shots=()
start_shot=$demo/screenshot-start.png final_shot=$demo/screenshot-final.png
while kill -0 "$driver_pid" 2>/dev/null; do
  if [ -f "$signal.start" ] && [ ! -f "$signal.start.done" ]; then
    sleep 0.3
    shoot "$start_shot" && shots+=("$start_shot")
    touch "$signal.start.done"
  fi
  if [ -f "$signal.final" ] && [ ! -f "$signal.final.done" ]; then
    sleep 0.5
    shoot "$final_shot" && shots+=("$final_shot")
    touch "$signal.final.done"
  fi
  sleep 0.1
done
driver_rc=0
wait "$driver_pid" || driver_rc=$?

# After a completed run the tool ends itself within a few seconds.
tool_rc="still running"
tries=100
[ "$driver_rc" = 0 ] || tries=1
for _ in $(seq $tries); do
  if ! kill -0 "$tool_pid" 2>/dev/null; then
    tool_rc=0
    wait "$tool_pid" || tool_rc=$?
    break
  fi
  sleep 0.1
done

echo
echo "== what happened"
sed 's/\r$//' "$demo/driver.txt" | grep -v '^[0-9a-f]*:\(err\|fixme\|warn\)' || true
echo "tool exit code: $tool_rc"
backups=("$app"/korvane_bkup/*.zip)
if [ -f "${backups[0]}" ]; then
  echo "backup archive:"
  for b in "${backups[@]}"; do unzip -l "$b"; done
else
  echo "backup archive: none in $app/korvane_bkup"
fi
for f in "${shots[@]}"; do echo "screenshot: $f"; done

[ "$driver_rc" = 0 ] || fail "the run did not complete (driver exit code $driver_rc)"
[ "$tool_rc" = 0 ] || fail "the tool's exit code is $tool_rc, not 0"
[ -f "${backups[0]}" ] || fail "no backup archive"
[ -f "$final_shot" ] || fail "no screenshot of the final status"
echo "demo completed"
