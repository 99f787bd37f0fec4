#!/bin/sh
# Runs a Windows program of the build under Wine: CTest's emulator for the cross-built tests.
# WINEPREFIX is the prefix ./dev.sh prepares (build/windows/wine unless set); the MinGW runtime
# and the Qt DLLs are found through WINEPATH, as they would be beside the program.
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$here/../../build" 2>/dev/null && pwd)
export WINEPREFIX="${WINEPREFIX:-$build/windows/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
windows() { echo "Z:$1" | tr / '\\'; }
runtime="$(windows /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(windows /usr/x86_64-w64-mingw32/lib)"
export WINEPATH="$runtime;$(windows "$build/windows/prefix/bin")${WINEPATH:+;$WINEPATH}"
exec /usr/lib/wine/wine64 "$@"
