#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine (as root), builds both
# configurations and the tool to ship, and runs every test: native
# (ASan/UBSan, fuzzing) and Windows (under Wine and Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/setup.sh

echo "== native build (clang, AddressSanitizer + UBSan)"
cmake -S . -B build/linux -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DTERVAST_SANITIZE=ON -DTERVAST_FUZZ=ON >/dev/null
cmake --build build/linux -j"$jobs"
ctest --test-dir build/linux --output-on-failure -j"$jobs"

for fuzzer in build/linux/fuzz/*_fuzzer; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  echo "== fuzzing $name for ${FUZZ_SECONDS:-60} s"
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  # Memory stays small for small inputs: a check whose memory grows with the
  # square of a name's depth would pass 1 GB on the deep-name input. ASan's
  # quarantine of freed memory is kept small so that it does not count as ours.
  ASAN_OPTIONS=quarantine_size_mb=16 \
    "$fuzzer" -max_total_time="${FUZZ_SECONDS:-60}" -rss_limit_mb=256 -print_final_stats=0 "$work" 2>&1 | tail -n 3
  rm -rf "$work"
done

echo "== Windows build (mingw-w64)"
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build build/win -j"$jobs"

echo "== the tool to ship (Release, stripped)"
scripts/build-release.sh

echo "== Windows tests (Wine, Xvfb)"
scripts/wine-prefix.sh
xvfb-run -a -s "-screen 0 1280x1024x24" scripts/ctest-wine.sh build/win
