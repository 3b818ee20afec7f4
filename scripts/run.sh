#!/usr/bin/env bash
# Sets up everything, builds the Windows program and shows one whole update
# on this machine (scripts/demo.sh): on the user's display when there is one,
# else under Xvfb with the demo driver pressing the buttons.
# TERVAST_BUILD picks another build folder (default build/win).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TERVAST_BUILD:-build/win}
scripts/setup.sh
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build "$build" -j"$(nproc)"
TERVAST_WINEPREFIX="$PWD/build/demo-prefix" scripts/wine-prefix.sh
if [ -n "${DISPLAY:-}" ]; then
  exec scripts/demo.sh "$build" watch
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" scripts/demo.sh "$build" drive
