#!/usr/bin/env bash
# prefix.sh: Qt, RE2 and GoogleTest for Windows, built once per machine into the user's cache
# folder under the key of what they are built from, and linked as build/windows/prefix. A cached
# prefix is used only when its stamps match and its files are those it was made with; otherwise
# the pieces that do not match are built again. Prints the prefix's path.
set -euo pipefail
. "$(dirname "$0")/env.sh"
key=$(prefix_key)
cache=$(cache_home)/windows-prefix
prefix=$cache/$key
mkdir -p "$cache"
# One build at a time per key, whichever checkout asks for it.
exec 9>"$prefix.lock"
flock 9

valid() {
  stamp_matches "$prefix" qt "$(qt_key)" && stamp_matches "$prefix" re2 "$(re2_key)" &&
    stamp_matches "$prefix" gtest "$(gtest_key)" && [ -f "$prefix/files.sha256" ] &&
    (cd "$prefix" && sha256sum --check --quiet --strict files.sha256 >/dev/null 2>&1)
}

if ! valid; then
  if [ -f "$prefix/files.sha256" ]; then
    echo "== the cached Windows prefix $prefix does not match its file list: built again" >&2
    rm -rf "$prefix"
  fi
  rm -f "$prefix/files.sha256"
  mkdir -p "$prefix"
  "$windows_dir/build-gtest.sh" "$prefix" >&2
  "$windows_dir/build-re2.sh" "$prefix" >&2
  "$windows_dir/build-qt.sh" "$prefix" >&2
  rm -rf "$prefix.work"
  # The list is written last: a prefix without it was never finished.
  (cd "$prefix" && find . -type f -print0 | sort -z | xargs -0 sha256sum >"$prefix.files" &&
    mv "$prefix.files" files.sha256)
fi
touch "$prefix/files.sha256"  # last use, for pruning
# Prefixes of other keys that no checkout has used for a month.
find "$cache" -mindepth 1 -maxdepth 1 -type d ! -name "$key" -print0 2>/dev/null |
  while IFS= read -r -d '' old; do
    [ -f "$old/files.sha256" ] && [ -z "$(find "$old/files.sha256" -mtime -30)" ] && rm -rf "$old" "$old.lock"
  done
mkdir -p "$win_dir"
# An older checkout kept the prefix in the tree itself.
[ -d "$win_dir/prefix" ] && [ ! -L "$win_dir/prefix" ] && rm -rf "$win_dir/prefix"
ln -sfn "$prefix" "$win_dir/prefix"
echo "$prefix"
