#!/usr/bin/env bash
# build-qt.sh PREFIX: Qt for Windows into PREFIX, shared (users may replace its DLLs), from
# Debian's qt6-base source with its security fixes, with the host tools of Debian's own Qt.
set -euo pipefail
. "$(dirname "$0")/env.sh"
prefix=$1
key=$(qt_key)
stamp_matches "$prefix" qt "$key" && exit 0
echo "== Qt $win_qt_version for Windows (about 5 minutes on 15 cores, 15 to 40 on 2)"
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
work=$prefix.work
src=$work/qt-src
"$windows_dir/source.sh" qt6-base "$version" "$src"
if [ ! -f "$src/.patched" ]; then
  for patch in "${win_qt_patches[@]}"; do patch -d "$src" -p1 -s <"$src/debian/patches/$patch"; done
  touch "$src/.patched"
fi
build=$work/qt-build
rm -rf "$build"; mkdir -p "$build"
(cd "$build" && quietly configure.log "$src/configure" -prefix "$prefix" -qt-host-path /usr \
  "${win_qt_configure[@]}" -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" \
  -DRAVENLOG_WINDOWS_PREFIX="$prefix" -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
quietly "$build/build.log" cmake --build "$build" -j "${RAVENLOG_QT_JOBS:-$jobs}"
quietly "$build/install.log" cmake --install "$build"
mkdir -p "$prefix/licenses/qt"
cp "$src"/LICENSES/LGPL-3.0-only.txt "$src"/LICENSES/GPL-3.0-only.txt "$src"/LICENSES/GPL-2.0-only.txt \
  "$prefix/licenses/qt/" 2>/dev/null || cp "$src"/LICENSE.* "$prefix/licenses/qt/"
# The sources are needed again only when the configuration changes: then they are fetched anew.
rm -rf "$build" "$src"
echo "$key" >"$prefix/qt.stamp"
