#!/usr/bin/env bash
# Emulator for the cross build: runs a Windows executable in the build's prefix.
# Output goes through a file: Wine's helper processes (explorer, services)
# inherit the handles and outlive the program, and would hold a pipe open.
source "$(dirname "$0")/wine-env.sh"
out=$(mktemp)
wine64 "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"
exit $rc
