#!/usr/bin/env bash
# source.sh PACKAGE VERSION DIR: Debian's source of PACKAGE at VERSION unpacked into DIR, without
# its patches. apt checks the download against the signed lists of the archive.
set -euo pipefail
. "$(dirname "$0")/env.sh"
pkg=$1 version=$2 dir=$3
[ -f "$dir/.unpacked" ] && exit 0
ensure_deb_src
download=$dir.download
rm -rf "$dir" "$download"; mkdir -p "$download"
(cd "$download" && apt-get source --download-only -qq "$pkg=$version")
dpkg-source --skip-patches -x "$download/${pkg}_${version#*:}.dsc" "$dir" >/dev/null
rm -rf "$download"
touch "$dir/.unpacked"
