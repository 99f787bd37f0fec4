#!/usr/bin/env bash
# Installs the Debian packages the Windows build and its tests need: MinGW-w64, Wine, Xvfb, and
# what the source builds of Qt and RE2 use.
set -euo pipefail
. "$(dirname "$0")/env.sh"
install_missing "${windows_packages[@]}"
