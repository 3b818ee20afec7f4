#!/usr/bin/env bash
# Sets up everything, builds the Windows program and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build build/win -j"$(nproc)"
scripts/wine-prefix.sh
source scripts/wine-env.sh
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" wine64 build/win/app/_Tervast64.exe "$@"
fi
exec wine64 build/win/app/_Tervast64.exe "$@"
