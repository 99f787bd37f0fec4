# Sourced by the Windows scripts: what the cross build is made of, and where its pieces live.
windows_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$windows_dir/../.." && pwd)
# shellcheck source=../apt.sh
. "$root/packaging/apt.sh"

jobs=${RAVENLOG_JOBS:-$(nproc 2>/dev/null || echo 2)}
win_dir=$root/build/windows
win_toolchain=$windows_dir/toolchain.cmake
windows_packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine fonts-wine googletest ninja-build xvfb
                  xauth openbox zip dpkg-dev patch qt6-base-dev qt6-translations-l10n unicode-data python3 python3-six
                  perl)

win_qt_version=6.4.2
win_re2_version=20220601
win_qt_configure=(-release -shared -xplatform win32-g++ -nomake examples -nomake tests -no-opengl -no-dbus
  -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent -no-feature-xml
  -no-feature-vulkan -no-feature-tabletevent -no-feature-testlib_selfcover -qt-freetype -qt-harfbuzz
  -qt-libjpeg -qt-libpng -qt-zlib -qt-pcre -no-zstd -no-pch)
# Debian's security fixes for this Qt; the rest of its patches are about Debian's own build.
win_qt_patches=(cve-2023-32762.diff cve-2023-32763.diff cve-2023-33285.diff cve-2023-24607.patch)

# The user's cache folder, shared by every checkout on the machine; inside the checkout when there
# is no home to hold it.
cache_home() {
  local home=${HOME:-}
  [ -n "$home" ] || home=$(getent passwd "$(id -u)" | cut -d: -f6)
  local dir=${XDG_CACHE_HOME:-${home:+$home/.cache}}
  if [ -n "$dir" ] && mkdir -p "$dir/ravenlog" 2>/dev/null && [ -w "$dir/ravenlog" ]; then
    echo "$dir/ravenlog"
  else
    mkdir -p "$root/build/cache"
    echo "$root/build/cache"
  fi
}

# The key of each piece: a hash of everything that decides what is built. The installed Debian
# packages they come from must be there.
key_of() { sha256sum | cut -c1-16; }
qt_key() {
  printf '%s\n' "$(dpkg-query -W -f='${Version}' qt6-base-dev)" "${win_qt_configure[*]}" "${win_qt_patches[*]}" |
    cat - "$win_toolchain" | key_of
}
re2_key() { printf '%s\n' "$win_re2_version" | cat - "$win_toolchain" | key_of; }
gtest_key() { dpkg-query -W -f='${Version}' googletest | cat - "$win_toolchain" | key_of; }
prefix_key() { printf '%s\n' "qt $(qt_key)" "re2 $(re2_key)" "gtest $(gtest_key)" | key_of; }

# stamp_matches PREFIX NAME KEY
stamp_matches() { [ -f "$1/$2.stamp" ] && [ "$(cat "$1/$2.stamp")" = "$3" ]; }

# quietly LOG COMMAND...: the command's output goes to LOG; on failure its end is shown.
quietly() {
  local log=$1; shift
  "$@" >"$log" 2>&1 || {
    tail -n 60 "$log" >&2
    echo "Failed: $* (log: $log)" >&2
    return 1
  }
}
