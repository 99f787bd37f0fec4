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

# Xvfb picks a free display and names it once it accepts clients.
ready=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$ready" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
display=:$(head -n 1 "$ready")
rm -f "$ready"
[ "$display" != : ] || { echo "Xvfb did not start." >&2; exit 1; }
export DISPLAY=$display
# A window manager: without one, Wine waits about two seconds for an answer each time it shows a
# window.
wm=
if command -v openbox >/dev/null; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
fi
cleanup() {
  wineserver -k 2>/dev/null || true
  kill $wm "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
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
