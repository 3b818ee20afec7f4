#!/usr/bin/env bash
# A whole update run with a release of about MB megabytes (default 100)
# against the sum of its parts measured alone in the same run: zlib deflate of
# the target (the backup), curl fetching the release from the same server (the
# download), zlib inflate of the release with its CRC-32 (the unpacking).
# Best of 3 each. Also the check of the release before the wait
# (VerifyZipFile, which reads the archive once more) against that inflate,
# with and without the CRC-32.
# Usage: bench/update_run/run.sh [MB]
set -euo pipefail
cd "$(dirname "$0")/../.."
# The tool's windows must live on the X display that every Wine process uses.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
mb=${1:-100}
build=${TERVAST_BUILD:-build/win}
cmake -S . -B $build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build $build --target update_run_bench _Tervast64 ca_trust fixture_japanese fixture_new_target -j"$(nproc)" >/dev/null
scripts/wine-prefix.sh
source scripts/wine-env.sh
state=$PWD/$build/bench-update-state
work=$(mktemp -d)
bench=$build/bench/update_run/update_run_bench.exe
fixtures=$build/tests/fixtures
cleanup() {
  bash tests/server/server.sh stop "$state" $build/tests/server/ca_trust.exe >/dev/null 2>&1 || true
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
win() { echo "Z:${1//\//\\}"; }
run() {
  local out
  out=$(scripts/wine-run.sh "$bench" "$@") || { echo "$out" >&2; exit 1; }
  echo "$out"
}
best() { sort -g | head -1; }

wineserver -k 2>/dev/null || true; wineserver -w; wineserver -p
port=$(bash tests/server/server.sh start "$state" $build/tests/server/ca_trust.exe | awk '$1 == "https" {print $2}')
url="http://localhost:$port/static/release.zip"

# The installed target and the release (a newer target, zipped by Info-ZIP).
mkdir -p "$work/release"
run prepare "$(win "$PWD/$fixtures/fixture_japanese.exe")" "$(win "$work/target.exe")" "$mb" 1 "$url"
run prepare "$(win "$PWD/$fixtures/fixture_new_target.exe")" "$(win "$work/release/target.exe")" "$mb" 2
(cd "$work/release" && zip -q -6 "$state/static/release.zip" target.exe)
echo "target $(stat -c %s "$work/target.exe") bytes, release archive $(stat -c %s "$state/static/release.zip") bytes"

whole=() deflate=() download=() inflate=() inflatecrc=() verify=()
for _ in 1 2 3; do
  rm -rf "$work/app" && mkdir -p "$work/app"
  cp "$build/app/_Tervast64.exe" "$work/target.exe" "$work/app/"
  whole+=("$(run run "$(win "$work/app/_Tervast64.exe")" "$(win "$work/app/target.exe")")")
  deflate+=("$(run deflate "$(win "$work/target.exe")")")
  download+=("$(curl -sS --cacert "$state/ca.pem" -o "$work/curl.zip" -w '%{time_total}' "https://localhost:$port/static/release.zip")")
  inflate+=("$(run inflate "$(win "$state/static/release.zip")")")
  inflatecrc+=("$(run inflatecrc "$(win "$state/static/release.zip")")")
  verify+=("$(run verify "$(win "$state/static/release.zip")")")
done
w=$(printf '%s\n' "${whole[@]}" | best)
d=$(printf '%s\n' "${deflate[@]}" | best)
c=$(printf '%s\n' "${download[@]}" | best)
i=$(printf '%s\n' "${inflate[@]}" | best)
k=$(printf '%s\n' "${inflatecrc[@]}" | best)
v=$(printf '%s\n' "${verify[@]}" | best)
echo "whole run ${w} s; parts: deflate+crc ${d} s + curl ${c} s + inflate+crc ${k} s (best of 3)"
awk -v w="$w" -v d="$d" -v c="$c" -v k="$k" \
  'BEGIN { printf "ratio whole run / sum of parts: %.2f (target 1.3 or less)\n", w / (d + c + k) }'
echo "check of the release before the wait ${v} s against inflate+crc ${k} s and inflate ${i} s (best of 3)"
