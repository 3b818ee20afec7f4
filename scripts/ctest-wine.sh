#!/usr/bin/env bash
# Runs ctest of a Windows build tree with one wineserver kept alive for the run.
# Call inside an X display (xvfb-run): a wineserver started outside it would
# make every window invisible.
#   scripts/ctest-wine.sh [BUILD_DIR [ctest arguments...]]
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-env.sh
build=${1:-build/win}
shift $(($# > 0))
wineserver -k 2>/dev/null; wineserver -w
wineserver -p
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
rc=$?
wineserver -k 2>/dev/null
exit $rc
