#!/usr/bin/env bash
# Creates the Wine prefix of the build (TERVAST_WINEPREFIX, default build/wineprefix) once:
# Japanese fonts mapped, caption-button font, and a virtual desktop so that
# windows get title bars under Xvfb. Leaves no wineserver running.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"

marker="$WINEPREFIX/.tervast-ready"
[ -f "$marker" ] && exit 0

mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true

reg=$(mktemp --suffix=.reg)
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
  for f in "Tahoma" "MS UI Gothic" "ＭＳ Ｐゴシック" "MS PGothic" "Segoe UI" "Meiryo UI" "Meiryo"; do
    printf '"%s"="IPAPGothic"\r\n' "$f"
  done
  for f in "ＭＳ ゴシック" "MS Gothic"; do
    printf '"%s"="IPAGothic"\r\n' "$f"
  done
  printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n"Desktop"="Default"\r\n'
  printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n"Default"="1024x768"\r\n'
} | iconv -f UTF-8 -t UTF-16 > "$reg"
wine64 regedit /S "$reg" >/dev/null 2>&1
rm -f "$reg"
wineserver -w
touch "$marker"
