#!/usr/bin/env bash
# The check of a large release under Wine, as the user meets it: a release of
# COUNT entries (default 65,535) named by about LENGTH characters (default
# 200) of one-letter folders, and the new target; the tool started on the
# running target, its start button pressed. Prints, best and median of
# TRIES (default 3), the seconds from the click to the message window (the
# backup, the download and the check lie between) and the tool's peak memory
# by then. Natively, the check's peak memory against the central
# directory's size follows (bench/zip).
# Usage: bench/release_check/run.sh [COUNT [LENGTH [TRIES]]]
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
count=${1:-65535}
length=${2:-200}
tries=${3:-3}
source bench/wine-bench.sh
bench_start "$build/bench/release_check/release_check_bench.exe" bench-check-state \
  release_check_bench _Tervast64 fixture_japanese fixture_new_target
python3 bench/release_check/make_names_release.py "$state/static/names.zip" "$count" "$length" \
  "$fixtures/fixture_new_target.exe"
echo "release $(stat -c %s "$state/static/names.zip") bytes"

seconds=() peaks=()
for _ in $(seq "$tries"); do
  rm -rf "$work/a" && mkdir -p "$work/a"
  cp "$build/app/_Tervast64.exe" "$work/a/"
  run prepare "$(win "$PWD/$fixtures/fixture_japanese.exe")" "$(win "$work/a/target.exe")" \
    "https://localhost:$port/static/names.zip" >/dev/null
  read -r s p < <(run click "$(win "$work/a/_Tervast64.exe")" "$(win "$work/a/target.exe")")
  seconds+=("$s") peaks+=("$p")
done
echo "each try: seconds ${seconds[*]}; peak MiB ${peaks[*]}"
echo "click to message window: best $(best "${seconds[@]}") s [median $(median "${seconds[@]}")] (target 30 s or less)"
echo "the tool's peak memory: best $(best "${peaks[@]}") MiB [median $(median "${peaks[@]}")] (target 400 MB or less)"

# Natively: the check alone, its peak memory against the central directory.
python3 bench/release_check/make_names_release.py "$work/names.zip" "$count" "$length" >/dev/null
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/bench --target zip_bench -j"$(nproc)" >/dev/null
build/bench/bench/zip/zip_bench check "$work/names.zip" "$work/out"
