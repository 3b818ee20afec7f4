#!/usr/bin/env bash
# Builds the tool to ship: a Release build, stripped, of _Tervast64.exe
# alone, in build/release; prints its path and size.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target _Tervast64 -j"$(nproc)"
exe=build/release/app/_Tervast64.exe
echo "the tool to ship: $exe, $(stat -c %s "$exe") bytes"
