#!/usr/bin/env bash
# build-gtest.sh PREFIX: GoogleTest for Windows into PREFIX, from Debian's googletest sources, for
# the tests under Wine.
set -euo pipefail
. "$(dirname "$0")/env.sh"
prefix=$1
key=$(gtest_key)
stamp_matches "$prefix" gtest "$key" && exit 0
echo "== GoogleTest for Windows"
work=$prefix.work/gtest
rm -rf "$work"; mkdir -p "$work"
quietly "$work.log" cmake -S /usr/src/googletest -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" -DRAVENLOG_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -Dgtest_disable_pthreads=OFF
quietly "$work.log" cmake --build "$work" -j "$jobs"
quietly "$work.log" cmake --install "$work"
rm -rf "$work" "$work.log"
echo "$key" >"$prefix/gtest.stamp"
