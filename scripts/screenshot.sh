#!/usr/bin/env bash
# Starts a Windows program under Xvfb in the build's prefix, waits, and saves
# a screenshot of the screen.
#   scripts/screenshot.sh OUT.png [--wait SECONDS] -- PROGRAM.exe [ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$1; shift
wait_s=4
if [ "${1:-}" = "--wait" ]; then wait_s=$2; shift 2; fi
[ "${1:-}" = "--" ] && shift
scripts/wine-prefix.sh
out_abs=$(realpath -m "$out")
inner=$(mktemp)
cat >"$inner" <<INNER
source scripts/wine-env.sh
wineserver -p
wine64 $(printf '%q ' "$@") &
sleep $wait_s
import -window root "$out_abs"
wineserver -k
INNER
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$inner"
rm -f "$inner"
echo "screenshot: $out_abs"
