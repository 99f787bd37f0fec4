#!/usr/bin/env bash
# build-re2.sh PREFIX: RE2 for Windows into PREFIX, static, with a re2.pc for the toolchain's
# pkg-config, from Debian's source.
set -euo pipefail
. "$(dirname "$0")/env.sh"
prefix=$1
key=$(re2_key)
stamp_matches "$prefix" re2 "$key" && exit 0
echo "== RE2 $win_re2_version for Windows"
ensure_deb_src
version=$(source_version re2 "$win_re2_version")
if [ -z "$version" ]; then
  echo "apt has no source of re2 $win_re2_version (apt-cache showsrc re2)." >&2
  exit 1
fi
work=$prefix.work
src=$work/re2-src
"$windows_dir/source.sh" re2 "$version" "$src"
# The dfsg source leaves out the generated tables; made as Debian makes them, from its Unicode data.
if [ ! -f "$src/.tables" ]; then
  patch -d "$src" -p1 -s <"$src/debian/patches/debian-unicode-data.patch"
  (cd "$src" && perl re2/make_perl_groups.pl >re2/perl_groups.cc &&
    python3 re2/make_unicode_casefold.py >re2/unicode_casefold.cc &&
    python3 re2/make_unicode_groups.py >re2/unicode_groups.cc)
  touch "$src/.tables"
fi
build=$work/re2-build
rm -rf "$build"
quietly "$build.log" cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" -DRAVENLOG_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DRE2_BUILD_TESTING=OFF -DBUILD_SHARED_LIBS=OFF
quietly "$build.log" cmake --build "$build" -j "$jobs"
quietly "$build.log" cmake --install "$build"
mkdir -p "$prefix/lib/pkgconfig"
cat >"$prefix/lib/pkgconfig/re2.pc" <<PC
prefix=$prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: re2
Description: RE2 is a fast, safe, thread-friendly regular expression engine.
Version: $win_re2_version
Cflags: -I\${includedir}
Libs: -L\${libdir} -lre2
Libs.private: -pthread
PC
rm -rf "$build" "$build.log" "$src"
echo "$key" >"$prefix/re2.stamp"
