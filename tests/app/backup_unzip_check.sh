#!/usr/bin/env bash
# Info-ZIP's view of a backup archive that backup_test left in the folder:
# the archive tests clean, holds one deflated entry, and that entry is the
# target's executable byte for byte.
set -euo pipefail
dir=$1
archive=$dir/backup.zip
original=$dir/original.exe
[ -f "$archive" ] && [ -f "$original" ] || { echo "no archive from backup_test in $dir"; exit 1; }
unzip -t "$archive"
entries=$(zipinfo -1 "$archive" | wc -l)
[ "$entries" -eq 1 ] || { echo "expected 1 entry, found $entries"; exit 1; }
zipinfo -v "$archive" | grep -q "compression method:.*deflated" || { echo "entry not deflated"; exit 1; }
unzip -p "$archive" | cmp - "$original"
echo "backup archive accepted by unzip"
