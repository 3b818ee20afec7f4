# Sourced: the environment every Wine call of the build uses. The prefix is
# the build's own whatever WINEPREFIX says, so that the tests never trust
# their CA in, map a drive into or stop the wineserver of a prefix of the
# caller's; TERVAST_WINEPREFIX names another one.
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export PATH="/usr/lib/wine:$PATH"
export WINEPREFIX="${TERVAST_WINEPREFIX:-$repo_root/build/wineprefix}"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
