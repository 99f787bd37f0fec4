#!/usr/bin/env bash
# wine-prefix.sh: the Wine prefix the Windows tests run in (build/windows/wine), made once. Crashes
# end their test instead of opening a dialog, and Qt programs use the real Windows platform (Wine
# passes no QT_* variable on).
set -euo pipefail
. "$(dirname "$0")/env.sh"
wine=$win_dir/wine
export WINEPREFIX=$wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$wine/.ready" ] && exit 0
echo "== Wine prefix $wine"
rm -rf "$wine"; mkdir -p "$wine"
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
/usr/lib/wine/wine64 reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /t REG_SZ /d windows /f >/dev/null 2>&1
wineserver -w
touch "$wine/.ready"
