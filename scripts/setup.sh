#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# Quick when they are already there.
set -euo pipefail

packages=(
  cmake make g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest
  clang libclang-rt-14-dev zlib1g-dev
  wine64 libgnutls30 xvfb xauth fonts-ipafont-gothic fonts-wine
  imagemagick x11-apps xdotool
  python3 openssl curl zip unzip libarchive-tools
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi
