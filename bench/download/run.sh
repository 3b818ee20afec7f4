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
source bench/wine-bench.sh
bench_start "$build/bench/download/download_bench.exe" bench-download-state download_bench
url="https://localhost:$port/file/$size/bench/app.zip"
win_out=$(win "$work/client.zip")

client=() curl_times=()
for _ in 1 2 3; do
  line=$(scripts/wine-run.sh "$bench" "$url" "$win_out")
  read -r secs bytes _ <<<"$line"
  [ "$bytes" = "$size" ] || { echo "client got $bytes of $size bytes"; exit 1; }
  client+=("$secs")
  curl_times+=("$(curl -sS --cacert "$state/ca.pem" -o "$work/curl.zip" -w '%{time_total}' "$url")")
done
cmp -s "$work/client.zip" "$work/curl.zip" || { echo "the two downloads differ"; exit 1; }
c=$(best "${client[@]}")
k=$(best "${curl_times[@]}")
echo "download of $mb MB over loopback TLS: client ${c} s, curl ${k} s (best of 3)"
awk -v c="$c" -v k="$k" 'BEGIN { printf "ratio client/curl: %.2f (target 1.3 or less)\n", c / k }'
