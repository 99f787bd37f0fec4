#!/usr/bin/env bash
# test.sh LINUX_BUILD: the tests cross-built for Windows and run under Wine through CTest, one
# process per test executable, the widget tests on the real Windows platform under Xvfb; then
# ravenlog-convert.exe against LINUX_BUILD's ravenlog-convert, log by log. Needs the prefix
# (prefix.sh) and LINUX_BUILD's ravenlog-convert and ravenlog-genlog.
set -euo pipefail
. "$(dirname "$0")/env.sh"
linux=$1
cd "$root"
dir=$win_dir/ci
mkdir -p "$dir"
quietly "$dir/configure.log" cmake --preset windows
cmake --build --preset windows -j "$jobs"
"$windows_dir/wine-prefix.sh"
export WINEPREFIX=$win_dir/wine WINEDEBUG=-all

display=
for n in $(seq 90 189); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=:$n; break; }
done
[ -n "$display" ] || { echo "No free X display number for Xvfb." >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() { wineserver -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
export DISPLAY=$display
# A running wineserver: otherwise the first test waits for Wine's services to start.
wineserver -p 2>/dev/null || true
# Wine's own services start with the first program and live on: started here, with nothing to
# inherit, so that they hold no test's output pipe open (CTest would wait for it to close).
/usr/lib/wine/wine64 cmd.exe /c exit </dev/null >/dev/null 2>&1 || true

status=0
ctest --preset windows -j "$jobs" || status=$?
samples=$win_dir/samples
mkdir -p "$samples"
[ -f "$samples/evening.doc" ] || "$linux/bin/ravenlog-genlog" 200000 7 >"$samples/evening.doc"
python3 "$windows_dir/compare_convert.py" "$linux/bin/ravenlog-convert" "$dir/bin/ravenlog-convert.exe" \
  "$windows_dir/wine-run.sh" tests/data/logs/*.doc tests/fuzz/seeds/conversion/*.doc "$samples/evening.doc" ||
  status=$?
exit "$status"
