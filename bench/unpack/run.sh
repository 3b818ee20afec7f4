#!/usr/bin/env bash
# Unpacking a release of many small files: FILES (default 20,000) of 4 KiB in
# 200 folders, app.exe and 3 files of 16 MiB, zipped by Info-ZIP (deflate).
# Under Wine, then natively, best of TRIES (default 3) [median]:
# - into an empty folder: UnZip against a bare loop that writes the same
#   files in place;
# - over the files of the version before: UnZip against the bare loop
#   writing each file beside its place and renaming it over that one, and
#   against the loop an unpacking that is all or nothing is bound to: every
#   file written beside first, then each old one asked, then each renamed.
# The bare loop reads the archive with zlib and checks each CRC-32 too.
# Usage: bench/unpack/run.sh [FILES [TRIES]]
set -euo pipefail
cd "$(dirname "$0")/../.."
files=${1:-20000}
tries=${2:-3}
source bench/wine-bench.sh
bench_start_wine "$build/bench/unpack/unpack_bench.exe" unpack_bench
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/bench --target unpack_bench -j"$(nproc)" >/dev/null
native=build/bench/bench/unpack/unpack_bench

python3 bench/unpack/make_release.py "$work/v1" 1 "$files" 200 3
python3 bench/unpack/make_release.py "$work/v2" 2 "$files" 200 3
(cd "$work/v2" && zip -q -r -X ../release.zip app.exe plugins runtime)
echo "release: $files files of 4 KiB in 200 folders, app.exe, 3 of 16 MiB; archive $(stat -c %s "$work/release.zip") bytes"

# One timed mode of the benchmark program on $system, and a path as it sees it.
timed() { if [ "$system" = wine ]; then run "$@"; else "$native" "$@"; fi; }
at() { if [ "$system" = wine ]; then win "$1"; else echo "$1"; fi; }
# The folder to unpack into: empty, or holding the version before.
empty() { rm -rf "$work/out" && mkdir "$work/out" && sync; }
over() { rm -rf "$work/out" && cp -r "$work/v1" "$work/out" && sync; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

measure() {
  system=$1
  local archive unzip_empty=() loop_empty=() unzip_over=() loop_over=() loop_allfirst=()
  archive=$(at "$work/release.zip")
  for _ in $(seq "$tries"); do
    empty; loop_empty+=("$(timed loop "$archive" "$(at "$work/out")" inplace)")
    empty; unzip_empty+=("$(timed unzip "$archive" "$(at "$work/out")")")
    diff -r "$work/out" "$work/v2" >/dev/null || { echo "UnZip into an empty folder gave other files"; exit 1; }
    over; loop_over+=("$(timed loop "$archive" "$(at "$work/out")" beside)")
    over; loop_allfirst+=("$(timed loop "$archive" "$(at "$work/out")" allfirst)")
    over; unzip_over+=("$(timed unzip "$archive" "$(at "$work/out")")")
    diff -r "$work/out" "$work/v2" >/dev/null || { echo "UnZip over the version before gave other files"; exit 1; }
  done
  echo "$system, each try (seconds): UnZip empty ${unzip_empty[*]}; in place ${loop_empty[*]};" \
       "UnZip over ${unzip_over[*]}; beside-then-renamed ${loop_over[*]}; all-first ${loop_allfirst[*]}"
  local b m
  for pair in "unzip_empty loop_empty in-place 1.3" "unzip_over loop_over beside-then-renamed 1.15" \
              "unzip_over loop_allfirst all-first 1.15"; do
    read -r tool loop name target <<<"$pair"
    declare -n t=$tool l=$loop
    b=$(ratio "$(best "${t[@]}")" "$(best "${l[@]}")") m=$(ratio "$(median "${t[@]}")" "$(median "${l[@]}")")
    echo "$system ${tool#unzip_}: UnZip $(best "${t[@]}") s [$(median "${t[@]}")], $name loop" \
         "$(best "${l[@]}") s [$(median "${l[@]}")]: ratio $b [$m] (target $target or less)"
    unset -n t l
  done
}

measure wine
measure native
