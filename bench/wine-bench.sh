# What the benchmarks under Wine share; sourced by their run.sh, from the
# top of the checkout. bench_start BENCH_EXE STATE_NAME TARGETS... builds the
# targets in $build, makes the prefix, starts one wineserver and the local
# HTTPS test server (state in $build/STATE_NAME, its https port in $port),
# makes a work folder $work, and stops and removes everything on exit.
# bench_start_wine BENCH_EXE TARGETS... does the same without the server.
build=${TERVAST_BUILD:-build/win}
fixtures=$build/tests/fixtures
state=

bench_start_wine() {
  bench=$1
  shift
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
  cmake --build "$build" --target "$@" -j"$(nproc)" >/dev/null
  scripts/wine-prefix.sh
  source scripts/wine-env.sh
  work=$(mktemp -d /tmp/bench.XXXX)
  trap bench_stop EXIT
  wineserver -k 2>/dev/null || true; wineserver -w; wineserver -p
}

bench_start() {
  local exe=$1
  state=$PWD/$build/$2
  shift 2
  bench_start_wine "$exe" "$@" ca_trust
  port=$(bash tests/server/server.sh start "$state" "$build/tests/server/ca_trust.exe" | awk '$1 == "https" {print $2}')
}

bench_stop() {
  if [ -n "$state" ]; then
    bash tests/server/server.sh stop "$state" "$build/tests/server/ca_trust.exe" >/dev/null 2>&1 || true
  fi
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}

# A Linux path as Wine's Z: drive names it.
win() { echo "Z:${1//\//\\}"; }

# Runs the benchmark program; prints only its lines of figures (Wine may add
# lines of its own), and ends the script when it fails.
run() {
  local out
  out=$(scripts/wine-run.sh "$bench" "$@") || { echo "$out" >&2; exit 1; }
  tr -d '\r' <<<"$out" | grep -E '^[0-9][0-9. ]*$' || true
}

# The best (least) and the median of the figures given.
best() { printf '%s\n' "$@" | sort -g | head -1; }
median() {
  printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}
