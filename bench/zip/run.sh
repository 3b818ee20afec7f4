#!/usr/bin/env bash
# Builds the ZIP benchmark without sanitizers and runs it for two file sizes,
# so that flat memory shows; then the peak memory of checking a deep name. Usage: bench/zip/run.sh [MiB ...] (default 50 200)
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/bench --target zip_bench -j"$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(50 200)
for mib in "${sizes[@]}"; do
  build/bench/bench/zip/zip_bench "$work/run" "$mib"
done
# The check of a 64 KB archive whose one name is 16,000 folders deep.
build/bench/bench/zip/zip_bench deep "$work/deep" 16000
