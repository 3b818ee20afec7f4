#!/usr/bin/env bash
# A whole update run of a target of MB megabytes (default 100; the release is
# a newer target of that size, zipped), and
# in the same run each of its parts alone, best of TRIES (default 3) each:
# - the tool's own parts, as the run calls them: ZipDirectory of the target
#   (the backup), the tool's HTTP client fetching the release (HEAD and GET,
#   the download), VerifyZipFile (the check before the wait), UnZip (the
#   unpacking); the whole run against their sum;
# - each part against its floor: zlib deflate or inflate with the CRC-32,
#   a bare WinHTTP read loop in the same Wine, and curl for reference;
# - the download step inside the run (the downloaded file, from its creation
#   to its last write) against the tool's client alone (its GET);
# - the whole run against the floors' sum (zlib deflate + curl + zlib inflate).
# Usage: bench/update_run/run.sh [MB [TRIES]]
set -euo pipefail
cd "$(dirname "$0")/../.."
# The tool's windows must live on the X display that every Wine process uses.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
mb=${1:-100}
tries=${2:-3}
source bench/wine-bench.sh
bench_start "$build/bench/update_run/update_run_bench.exe" bench-update-state \
  update_run_bench _Tervast64 fixture_japanese fixture_new_target
url="https://localhost:$port/static/release.zip"

# The installed target and the release (a newer target, zipped by Info-ZIP).
mkdir -p "$work/release" "$work/backup"
run prepare "$(win "$PWD/$fixtures/fixture_japanese.exe")" "$(win "$work/target.exe")" "$mb" 1 "$url"
run prepare "$(win "$PWD/$fixtures/fixture_new_target.exe")" "$(win "$work/release/target.exe")" "$mb" 2
(cd "$work/release" && zip -q -6 "$state/static/release.zip" target.exe)
cp "$work/target.exe" "$work/backup/"
echo "target $(stat -c %s "$work/target.exe") bytes, release archive $(stat -c %s "$state/static/release.zip") bytes"
archive=$(win "$state/static/release.zip")

whole=() step=() deflate=() zipdir=() fetch=() get=() bare=() curl_times=() inflate=() inflatecrc=() verify=() unzip=()
for _ in $(seq "$tries"); do
  rm -rf "$work/app" && mkdir -p "$work/app"
  cp "$build/app/_Tervast64.exe" "$work/target.exe" "$work/app/"
  read -r w s < <(run run "$(win "$work/app/_Tervast64.exe")" "$(win "$work/app/target.exe")" "$(win "$work/app/release.zip")")
  whole+=("$w") step+=("$s")
  deflate+=("$(run deflate "$(win "$work/target.exe")")")
  zipdir+=("$(run zipdir "$(win "$work/backup.zip")" "$(win "$work/backup")")")
  read -r f g < <(run fetch "$url" "$(win "$work/client.zip")")
  fetch+=("$f") get+=("$g")
  bare+=("$(run winhttp "$url" "$(win "$work/bare.zip")")")
  curl_times+=("$(curl -sS --cacert "$state/ca.pem" -o "$work/curl.zip" -w '%{time_total}' "$url")")
  inflate+=("$(run inflate "$archive")")
  inflatecrc+=("$(run inflatecrc "$archive")")
  verify+=("$(run verify "$archive")")
  rm -rf "$work/unzip" && mkdir -p "$work/unzip"
  unzip+=("$(run unzip "$archive" "$(win "$work/unzip")")")
done
for copy in client bare curl; do
  cmp -s "$work/$copy.zip" "$state/static/release.zip" || { echo "the $copy download differs"; exit 1; }
done
cmp -s "$work/unzip/target.exe" "$work/release/target.exe" || { echo "UnZip gave another file"; exit 1; }

# Best and median of the tries of each figure, and their ratios.
sum() { awk 'BEGIN { s = 0; for (i = 1; i < ARGC; ++i) s += ARGV[i]; printf "%.3f", s }' "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
declare -A B M
for name in whole step deflate zipdir fetch get bare curl_times inflate inflatecrc verify unzip; do
  declare -n values=$name
  B[$name]=$(best "${values[@]}") M[$name]=$(median "${values[@]}")
done
for stat in B M; do
  declare -n of=$stat
  of[parts]=$(sum "${of[zipdir]}" "${of[fetch]}" "${of[verify]}" "${of[unzip]}")
  of[floors]=$(sum "${of[deflate]}" "${of[curl_times]}" "${of[inflatecrc]}")
done
# figure NAME: "best [median]"; against A B: their ratio, the same way.
figure() { echo "${B[$1]} [${M[$1]}]"; }
against() { echo "$(ratio "${B[$1]}" "${B[$2]}") [$(ratio "${M[$1]}" "${M[$2]}")]"; }

echo "each try (seconds): whole run ${whole[*]}; download step ${step[*]}; client GET ${get[*]}; bare WinHTTP ${bare[*]}"
# A download under Wine takes one of two times, about twice apart, from try
# to try: medians tell more than the best there.
echo "seconds, best of $tries [median]:"
echo "whole run $(figure whole); the tool's parts alone: ZipDirectory $(figure zipdir) + client $(figure fetch)" \
     "+ VerifyZipFile $(figure verify) + UnZip $(figure unzip) = $(figure parts)"
echo "ratio whole run / sum of the tool's parts: $(against whole parts) (target 1.15 or less)"
echo "download step in the run $(figure step) against the client's GET alone $(figure get):" \
     "$(against step get) (target 1.1 or less)"
echo "ZipDirectory against zlib deflate+crc $(figure deflate): $(against zipdir deflate)"
echo "client GET against a bare WinHTTP read loop $(figure bare): $(against get bare);" \
     "curl for reference $(figure curl_times): $(against get curl_times)"
echo "VerifyZipFile against zlib inflate+crc $(figure inflatecrc): $(against verify inflatecrc)" \
     "(inflate alone $(figure inflate))"
echo "UnZip against zlib inflate+crc: $(against unzip inflatecrc)"
echo "whole run / floors' sum (deflate+crc + curl + inflate+crc) $(figure floors): $(against whole floors)"
