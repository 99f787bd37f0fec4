#!/usr/bin/env bash
# ./dev.sh run    installs what is missing, builds and starts the program
# ./dev.sh test   installs what is missing, checks the formatting, builds and runs every test (also
#                 under sanitizers, and every fuzz harness for a short while)
# ./dev.sh bench  builds and runs the benchmarks
# ./dev.sh tidy   builds with clang and runs clang-tidy (.clang-tidy) over the project's sources
# ./dev.sh package  builds the Debian package dist/ravenlog_VERSION_ARCH.deb
# ./dev.sh windows  cross-builds Qt and RE2 for Windows once (cached in build/windows/prefix), then
#                 the program and its tools, and writes dist/ravenlog-VERSION-windows-x64.zip;
#                 ./dev.sh test runs the tests for Windows under Wine as well, ./dev.sh windows-test
#                 only those
# RAVENLOG_JOBS sets the number of build and test jobs (default: one per CPU);
# RAVENLOG_RTF_CORPUS_DIR the folder of other programs' RTF files (default: ../shared/rtf-corpus).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
jobs=${RAVENLOG_JOBS:-$(nproc 2>/dev/null || echo 2)}
corpus=${RAVENLOG_RTF_CORPUS_DIR:-$root/../shared/rtf-corpus}

packages=(cmake make g++ pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev
          clang libclang-rt-dev clang-format clang-tidy fonts-dejavu-core fonts-liberation
          qt6-translations-l10n appstream desktop-file-utils libre2-dev)

install_missing() {
  local missing=() p
  for p in "${packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  # A release that names a package differently still gets the rest.
  local known=()
  for p in "${missing[@]}"; do
    if apt-cache show "$p" >/dev/null 2>&1; then known+=("$p"); else echo "No package $p here; skipping it." >&2; fi
  done
  [ ${#known[@]} -eq 0 ] && return 0
  echo "Installing: ${known[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${known[@]}"
}

# build DIR [cmake options...]; BUILD_TARGET limits what is built
build() {
  local dir=$1; shift
  mkdir -p "$dir"
  # Quiet unless it fails: then the whole configure output, which holds the error.
  if ! cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DRAVENLOG_RTF_CORPUS_DIR="$corpus" "$@" \
      >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log" >&2
    echo "Configuring $dir failed (log: $dir/configure.log)." >&2
    return 1
  fi
  cmake --build "$dir" -j "$jobs" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
}

run_fuzzers() {
  local seconds=${RAVENLOG_FUZZ_SECONDS:-20}
  CC=clang CXX=clang++ build "$root/build/fuzz" -DRAVENLOG_FUZZ=ON -DRAVENLOG_GUI=OFF \
    -DRAVENLOG_TESTS=OFF -DRAVENLOG_BENCH=OFF -DRAVENLOG_WERROR=ON
  local harness name work
  for harness in "$root"/build/fuzz/bin/fuzz_*; do
    [ -x "$harness" ] || continue
    name=$(basename "$harness"); name=${name#fuzz_}
    work="$root/build/fuzz/corpus/$name"
    mkdir -p "$work"
    local seeds=("$work" "$root/tests/fuzz/seeds/$name")
    if [ "$name" = rtf_reader ] && [ -d "$corpus" ]; then
      seeds+=("$corpus")
    fi
    echo "== fuzz $name for ${seconds}s"
    "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 "${seeds[@]}" 2>&1 | tail -n 12
  done
}

# run_tidy BUILD_DIR: clang-tidy on every project source in the build's compile database. A
# header's findings are shown once, not once for each file that includes it.
run_tidy() {
  local status=0
  run-clang-tidy -p "$1" -j "$jobs" -quiet "^$root/(common|conversion|rtf|settings|ui|tests|tools|bench)/" \
    >"$1/tidy.log" 2>&1 || status=$?
  sed 's/\x1b\[[0-9;]*m//g' "$1/tidy.log" | awk '
    /^clang-tidy/ || /^[0-9]+ warnings? (and [0-9]+ errors? )?generated/ || /^Suppressed [0-9]+ warnings/ ||
      /^Use -header-filter/ || /^Use -system-headers/ { next }
    /^[^ ].*:[0-9]+:[0-9]+: (warning|error): / { skip = ($0 in seen); seen[$0] = 1; if (!skip) found++ }
    !skip { print }
    END { printf "clang-tidy: %d finding(s)\n", found }'
  return "$status"
}

# Fails when a C++ file differs from what .clang-format describes; prints the places.
check_format() {
  local files
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git -C "$root" ls-files '*.cpp' '*.h')
  else
    files=$(cd "$root" && find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
  fi
  echo "== clang-format"
  (cd "$root" && echo "$files" | xargs clang-format --dry-run -Werror) || {
    echo "Formatting differs from .clang-format: run clang-format -i on the files above." >&2
    return 1
  }
}

# make_package: the Debian package in dist/, built with Debian's hardening flags, its desktop entry
# and AppStream file checked first; prints the package's fields and files.
make_package() {
  install_missing dpkg-dev file desktop-file-utils appstream
  "$root/packaging/validate.sh" "$root/packaging/ravenlog.desktop" "$root/packaging/ravenlog.metainfo.xml"
  build "$root/build/package" -DRAVENLOG_TESTS=OFF -DRAVENLOG_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
  mkdir -p "$root/dist"
  rm -f "$root"/dist/ravenlog_*.deb
  (cd "$root/build/package" && cpack -G DEB -D CPACK_OUTPUT_FILE_PREFIX="$root/dist")
  local deb
  for deb in "$root"/dist/ravenlog_*.deb; do
    dpkg-deb --info "$deb"
    dpkg-deb --contents "$deb"
  done
}

# ---- Windows: cross-built with MinGW-w64, tested under Wine ----
windows_packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine fonts-wine googletest ninja-build xvfb
                  xauth zip dpkg-dev patch qt6-base-dev qt6-translations-l10n unicode-data python3 python3-six perl)
win_dir=$root/build/windows
win_prefix=$win_dir/prefix
win_toolchain=$root/packaging/windows/toolchain.cmake
win_qt_version=6.4.2
win_re2_version=20220601
win_qt_configure=(-release -shared -xplatform win32-g++ -nomake examples -nomake tests -no-opengl -no-dbus
  -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent -no-feature-xml
  -no-feature-vulkan -no-feature-tabletevent -no-feature-testlib_selfcover -qt-freetype -qt-harfbuzz
  -qt-libjpeg -qt-libpng -qt-zlib -qt-pcre -no-zstd -no-pch)
# Debian's security fixes for this Qt; the rest of its patches are about Debian's own build.
win_qt_patches=(cve-2023-32762.diff cve-2023-32763.diff cve-2023-33285.diff cve-2023-24607.patch)

# Source packages need a deb-src entry; added once, beside the deb entries, with the same sources.
ensure_deb_src() {
  if grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then return 0; fi
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed 's/^Types: deb$/Types: deb-src/' "$f" | "${sudo[@]}" tee "/etc/apt/sources.list.d/ravenlog-src-$(basename "$f")" >/dev/null
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | "${sudo[@]}" tee /etc/apt/sources.list.d/ravenlog-src.list >/dev/null
  fi
  "${sudo[@]}" apt-get update -qq
}

# win_source PACKAGE VERSION: the unpacked Debian source in build/windows/src, without its patches.
win_source() {
  local pkg=$1 version=$2 dir=$win_dir/src/$1
  if [ ! -f "$dir/.unpacked" ]; then
    ensure_deb_src
    rm -rf "$dir"; mkdir -p "$win_dir/src/download"
    (cd "$win_dir/src/download" && apt-get source --download-only -qq "$pkg=$version")
    dpkg-source --skip-patches -x "$win_dir/src/download/${pkg}_${version#*:}.dsc" "$dir" >/dev/null
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

# Qt for Windows, shared (users may replace its DLLs), with the host tools of Debian's own Qt.
# Built once: the stamp holds a hash of everything that decides the result.
build_windows_qt() {
  local stamp=$win_prefix/qt.stamp
  local version
  version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
  local key
  key=$(printf '%s\n' "$version" "${win_qt_configure[*]}" "${win_qt_patches[*]}" | cat - "$win_toolchain" | sha256sum | cut -c1-16)
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then return 0; fi
  echo "== Qt $win_qt_version for Windows (once; cached in $win_prefix)"
  local src
  src=$(win_source qt6-base "$version")
  if [ ! -f "$src/.patched" ]; then
    local patch
    for patch in "${win_qt_patches[@]}"; do patch -d "$src" -p1 -s <"$src/debian/patches/$patch"; done
    touch "$src/.patched"
  fi
  local work=$win_dir/qt-build
  rm -rf "$work"; mkdir -p "$work"
  (cd "$work" && "$src/configure" -prefix "$win_prefix" -qt-host-path /usr "${win_qt_configure[@]}" -- -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" -DRAVENLOG_WINDOWS_PREFIX="$win_prefix" \
      -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >configure.log 2>&1) || {
    tail -n 60 "$work/configure.log" >&2; echo "Configuring Qt failed (log: $work/configure.log)." >&2; return 1; }
  cmake --build "$work" -j "${RAVENLOG_QT_JOBS:-$jobs}" >"$work/build.log" 2>&1 || {
    tail -n 60 "$work/build.log" >&2; echo "Building Qt failed (log: $work/build.log)." >&2; return 1; }
  cmake --install "$work" >/dev/null
  mkdir -p "$win_prefix/licenses/qt"
  cp "$src"/LICENSES/LGPL-3.0-only.txt "$src"/LICENSES/GPL-3.0-only.txt "$src"/LICENSES/GPL-2.0-only.txt \
    "$win_prefix/licenses/qt/" 2>/dev/null || cp "$src"/LICENSE.* "$win_prefix/licenses/qt/"
  # The sources are needed again only when the configuration changes: then they are fetched anew.
  rm -rf "$work" "$src" "$win_dir/src/download"/qt6-base_*
  echo "$key" >"$stamp"
}

# RE2 for Windows, static, with a re2.pc for the toolchain's pkg-config.
build_windows_re2() {
  local stamp=$win_prefix/re2.stamp
  local version
  version=$(apt-cache showsrc re2 2>/dev/null | sed -n "s/^Version: \(${win_re2_version}.*\)/\1/p" | head -n 1)
  local key
  key=$(printf '%s\n' "$win_re2_version" | cat - "$win_toolchain" | sha256sum | cut -c1-16)
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then return 0; fi
  echo "== RE2 $win_re2_version for Windows (once; cached in $win_prefix)"
  if [ -z "$version" ]; then ensure_deb_src; version=$(apt-cache showsrc re2 | sed -n "s/^Version: \(${win_re2_version}.*\)/\1/p" | head -n 1); fi
  local src
  src=$(win_source re2 "$version")
  # The dfsg source leaves out the generated tables; made as Debian makes them, from its Unicode data.
  if [ ! -f "$src/.tables" ]; then
    patch -d "$src" -p1 -s <"$src/debian/patches/debian-unicode-data.patch"
    (cd "$src" && perl re2/make_perl_groups.pl >re2/perl_groups.cc &&
      python3 re2/make_unicode_casefold.py >re2/unicode_casefold.cc &&
      python3 re2/make_unicode_groups.py >re2/unicode_groups.cc)
    touch "$src/.tables"
  fi
  local work=$win_dir/re2-build
  rm -rf "$work"
  cmake -S "$src" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" \
    -DRAVENLOG_WINDOWS_PREFIX="$win_prefix" -DCMAKE_INSTALL_PREFIX="$win_prefix" -DRE2_BUILD_TESTING=OFF \
    -DBUILD_SHARED_LIBS=OFF >/dev/null
  cmake --build "$work" -j "$jobs" >/dev/null
  cmake --install "$work" >/dev/null
  mkdir -p "$win_prefix/lib/pkgconfig"
  cat >"$win_prefix/lib/pkgconfig/re2.pc" <<PC
prefix=$win_prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: re2
Description: RE2 is a fast, safe, thread-friendly regular expression engine.
Version: $win_re2_version
Cflags: -I\${includedir}
Libs: -L\${libdir} -lre2
Libs.private: -pthread
PC
  rm -rf "$work"
  echo "$key" >"$stamp"
}

# GoogleTest for Windows from Debian's googletest sources, for the tests under Wine.
build_windows_gtest() {
  local stamp=$win_prefix/gtest.stamp
  local key
  key=$(dpkg-query -W -f='${Version}' googletest | cat - "$win_toolchain" | sha256sum | cut -c1-16)
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then return 0; fi
  local work=$win_dir/gtest-build
  rm -rf "$work"
  cmake -S /usr/src/googletest -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" \
    -DRAVENLOG_WINDOWS_PREFIX="$win_prefix" -DCMAKE_INSTALL_PREFIX="$win_prefix" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$work" -j "$jobs" >/dev/null
  cmake --install "$work" >/dev/null
  rm -rf "$work"
  echo "$key" >"$stamp"
}

# A Wine prefix of our own under build/: crashes end their test instead of opening a dialog, and
# Qt programs use the real Windows platform (Wine passes no QT_* variable on).
win_wine=$win_dir/wine
windows_wine_prefix() {
  export WINEPREFIX=$win_wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$win_wine/.ready" ]; then
    echo "== Wine prefix $win_wine"
    mkdir -p "$win_wine"
    /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
    /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    /usr/lib/wine/wine64 reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /t REG_SZ /d windows /f >/dev/null 2>&1
    wineserver -w
    touch "$win_wine/.ready"
  fi
}

windows_deps() {
  install_missing "${windows_packages[@]}"
  build_windows_gtest
  build_windows_re2
  build_windows_qt
}

# windows_configure DIR [cmake options...]: the project cross-built for Windows against the cache.
windows_configure() {
  local dir=$1; shift
  mkdir -p "$dir"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" \
    -DRAVENLOG_WINDOWS_PREFIX="$win_prefix" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DRAVENLOG_BENCH=OFF \
    -DRAVENLOG_RTF_CORPUS_DIR="$corpus" "$@" >"$dir/configure.log" 2>&1 || {
    cat "$dir/configure.log" >&2; echo "Configuring $dir failed." >&2; return 1; }
}

# The program, its tools and what they need at run time, in dist/ravenlog-VERSION-windows-x64.zip:
# one folder, portable (color.ini is made beside ravenlog.exe), Qt as DLLs that users may replace.
windows_package() {
  local dir=$win_dir/app
  windows_configure "$dir" -DRAVENLOG_TESTS=OFF -DRAVENLOG_WERROR=ON
  cmake --build "$dir" -j "$jobs"
  local version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
  local name=ravenlog-$version-windows-x64
  local stage=$win_dir/stage/$name
  rm -rf "$win_dir/stage"; mkdir -p "$stage/platforms" "$stage/styles" "$stage/imageformats" \
    "$stage/translations" "$stage/licenses"
  local exe
  for exe in ravenlog ravenlog-convert ravenlog-rtfdump ravenlog-find; do
    if [ -f "$dir/bin/$exe.exe" ]; then
      x86_64-w64-mingw32-strip -o "$stage/$exe.exe" "$dir/bin/$exe.exe"
    elif [ "$exe" != ravenlog-find ]; then
      echo "$exe.exe was not built" >&2; return 1
    fi
  done
  cp /usr/lib/gcc/x86_64-w64-mingw32/12-posix/{libstdc++-6,libgcc_s_seh-1}.dll \
    /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$stage/"
  cp "$win_prefix"/bin/Qt6{Core,Gui,Widgets}.dll "$stage/"
  cp "$win_prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
  cp "$win_prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
  cp "$win_prefix/plugins/imageformats/qjpeg.dll" "$stage/imageformats/"  # the splash picture
  local dll
  while IFS= read -r -d '' dll; do x86_64-w64-mingw32-strip --strip-unneeded "$dll"; done \
    < <(find "$stage" -name '*.dll' -print0)
  cp /usr/share/qt6/translations/qtbase_ru.qm "$stage/translations/"
  cp "$win_prefix"/licenses/qt/* "$stage/licenses/"
  cp "$root/packaging/windows/qt.conf" "$stage/"
  sed 's/$/\r/' "$root/packaging/windows/README.txt" >"$stage/README.txt"
  mkdir -p "$root/dist"
  rm -f "$root/dist/$name.zip"
  (cd "$win_dir/stage" && zip -qr9 "$root/dist/$name.zip" "$name")
  echo "Wrote dist/$name.zip ($(du -h "$root/dist/$name.zip" | cut -f1))"
}

# The tests cross-built for Windows and run under Wine through CTest, the widget tests on the real
# Windows platform under Xvfb; then ravenlog-convert.exe against the Linux build's, log by log.
windows_test() {
  local dir=$win_dir/ci
  windows_configure "$dir" -DRAVENLOG_WERROR=ON -DCMAKE_CROSSCOMPILING_EMULATOR="$root/packaging/windows/wine-run.sh"
  cmake --build "$dir" -j "$jobs"
  windows_wine_prefix
  local display=:$((90 + RANDOM % 100)) xvfb
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  # A running wineserver: otherwise the first test waits for Wine's services to start.
  wineserver -p 2>/dev/null || true
  # Wine's own services start with the first program and live on: started here, with nothing to
  # inherit, so that they hold no test's output pipe open (CTest would wait for it to close).
  DISPLAY=$display /usr/lib/wine/wine64 cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
  local status=0
  (cd "$dir" && DISPLAY=$display ctest --output-on-failure -j "$jobs") || status=$?
  local samples=$win_dir/samples
  mkdir -p "$samples"
  [ -f "$samples/evening.doc" ] || "$root/build/ci/bin/ravenlog-genlog" 200000 7 >"$samples/evening.doc"
  DISPLAY=$display python3 "$root/packaging/windows/compare_convert.py" "$root/build/ci/bin/ravenlog-convert" \
    "$dir/bin/ravenlog-convert.exe" "$root/packaging/windows/wine-run.sh" "$root"/tests/data/logs/*.doc \
    "$root"/tests/fuzz/seeds/conversion/*.doc "$samples/evening.doc" || status=$?
  wineserver -k || true
  kill "$xvfb" 2>/dev/null || true
  return "$status"
}

case "${1:-}" in
  run)
    install_missing
    BUILD_TARGET=ravenlog build "$root/build/release"
    exec "$root/build/release/bin/ravenlog"
    ;;
  test)
    install_missing
    check_format
    build "$root/build/ci" -DRAVENLOG_WERROR=ON
    (cd "$root/build/ci" && ctest --output-on-failure -j "$jobs")
    build "$root/build/asan" -DRAVENLOG_WERROR=ON -DRAVENLOG_SANITIZE=ON -DRAVENLOG_BENCH=OFF \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo
    (cd "$root/build/asan" &&
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
      LSAN_OPTIONS=suppressions="$root/tests/lsan.supp":print_suppressions=0 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --output-on-failure -j "$jobs")
    windows_deps
    windows_test
    run_fuzzers
    ;;
  bench)
    install_missing
    build "$root/build/release"
    "$root/bench/measure.sh" "$root/build/release"
    ;;
  tidy)
    install_missing
    CC=clang CXX=clang++ build "$root/build/tidy" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
    run_tidy "$root/build/tidy"
    ;;
  package)
    make_package
    ;;
  windows)
    install_missing
    windows_deps
    windows_package
    ;;
  windows-test)
    install_missing
    BUILD_TARGET=ravenlog-convert build "$root/build/ci" -DRAVENLOG_WERROR=ON
    BUILD_TARGET=ravenlog-genlog build "$root/build/ci" -DRAVENLOG_WERROR=ON
    windows_deps
    windows_test
    ;;
  *)
    echo "usage: $0 run|test|bench|tidy|package|windows|windows-test" >&2
    exit 2
    ;;
esac
