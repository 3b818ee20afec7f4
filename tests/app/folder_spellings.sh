#!/usr/bin/env bash
# Test fixture of the run-lock tests: one folder reachable by other spellings
# (a Linux symbolic link, which Wine shows below Z:, and a drive letter of
# the build's Wine prefix), and below it a folder that cannot be written even
# by root (a read-only bind mount). "remove" takes all of it away again.
# Needs root (CI runs as root).
# Usage: folder_spellings.sh make|remove <folder> <link> <drive letter>
set -euo pipefail
action=$1 dir=$2 link=$3 letter=$4
source "$(dirname "$0")/../../scripts/wine-env.sh"
drive="$WINEPREFIX/dosdevices/$letter:"

remove() {
  if mountpoint -q "$dir/readonly" 2>/dev/null; then
    umount "$dir/readonly" 2>/dev/null || umount -l "$dir/readonly"
  fi
  # Only our own drive letter goes.
  if [ -L "$drive" ] && [ "$(readlink "$drive")" = "$dir" ]; then rm -f "$drive"; fi
  if [ -L "$link" ]; then rm -f "$link"; fi
  rm -rf "$dir"
}

case "$action" in
  make)
    remove  # left by an interrupted run
    if [ ! -d "$WINEPREFIX/dosdevices" ]; then
      echo "no Wine prefix at $WINEPREFIX (scripts/wine-prefix.sh makes it)" >&2
      exit 1
    fi
    if [ -e "$drive" ] || [ -L "$drive" ]; then
      echo "drive $letter: is taken in $WINEPREFIX: $(readlink "$drive")" >&2
      exit 1
    fi
    mkdir -p "$dir/readonly"
    ln -s "$dir" "$link"
    ln -s "$dir" "$drive"
    mount --bind "$dir/readonly" "$dir/readonly"
    mount -o remount,bind,ro "$dir/readonly"
    ;;
  remove)
    remove
    ;;
  *)
    echo "usage: $0 make|remove <folder> <link> <drive letter>" >&2
    exit 2
    ;;
esac
