#!/usr/bin/env bash
# Downloads a 200 MB file from the local HTTPS test server with the tool's
# HTTP client (under Wine) and with curl, three times each, and prints the
# best times and their ratio. Usage: bench/download/run.sh [MB] (default 200)
# TERVAST_BUILD picks the build folder (default build/win).
# Under Wine every socket read is a wineserver round trip and WinHTTP reads
# 8 KB (http) or one TLS record (https) at a time, so the client's time here is
# mostly cross-CPU wake-ups of wineserver, not the client's own work.
set -euo pipefail
cd "$(dirname "$0")/../.."
mb=${1:-200}
size=$((mb * 1000 * 1000))
build=${TERVAST_BUILD:-build/win}
cmake -S . -B $build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build $build --target download_bench ca_trust -j"$(nproc)" >/dev/null
scripts/wine-prefix.sh
source scripts/wine-env.sh
state=$PWD/$build/bench-download-state
work=$(mktemp -d)
cleanup() {
  bash tests/server/server.sh stop "$state" $build/tests/server/ca_trust.exe >/dev/null 2>&1 || true
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
wineserver -w; wineserver -p
port=$(bash tests/server/server.sh start "$state" $build/tests/server/ca_trust.exe | awk '$1 == "https" {print $2}')
url="https://localhost:$port/file/$size/bench/app.zip"
win_out="Z:${work//\//\\}\\client.zip"

best() { sort -g | head -1; }
client=() curl_times=()
for _ in 1 2 3; do
  line=$(scripts/wine-run.sh $build/bench/download/download_bench.exe "$url" "$win_out")
  read -r secs bytes _ <<<"$line"
  [ "$bytes" = "$size" ] || { echo "client got $bytes of $size bytes"; exit 1; }
  client+=("$secs")
  curl_times+=("$(curl -sS --cacert "$state/ca.pem" -o "$work/curl.zip" -w '%{time_total}' "$url")")
done
cmp -s "$work/client.zip" "$work/curl.zip" || { echo "the two downloads differ"; exit 1; }
c=$(printf '%s\n' "${client[@]}" | best)
k=$(printf '%s\n' "${curl_times[@]}" | best)
echo "download of $mb MB over loopback TLS: client ${c} s, curl ${k} s (best of 3)"
awk -v c="$c" -v k="$k" 'BEGIN { printf "ratio client/curl: %.2f (target 1.3 or less)\n", c / k }'
