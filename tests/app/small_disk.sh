#!/usr/bin/env bash
# Test fixture of the disk-full tests: a tmpfs of a fixed size mounted at a
# folder of the build, so that the tool can be installed on a small file
# system of its own; "unmount" takes it away again. Needs root (CI runs as
# root).
# Usage: small_disk.sh mount <folder> <size in MiB> | small_disk.sh unmount <folder>
set -euo pipefail
action=$1 dir=$2

unmount() {
  if mountpoint -q "$dir"; then
    # A program of an aborted test may still hold a file there.
    umount "$dir" 2>/dev/null || umount -l "$dir"
  fi
}

case "$action" in
  mount)
    unmount  # left mounted by an interrupted run
    mkdir -p "$dir"
    mount -t tmpfs -o "size=$3m,mode=0777" tervast-small-disk "$dir"
    ;;
  unmount)
    unmount
    rmdir "$dir" 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 mount <folder> <MiB> | unmount <folder>" >&2
    exit 2
    ;;
esac
