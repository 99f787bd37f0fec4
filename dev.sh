#!/usr/bin/env bash
# ./dev.sh run      installs what is missing, builds and starts the program
# ./dev.sh test     installs what is missing, checks the formatting, builds and runs every test
#                   (also under sanitizers, cross-built for Windows under Wine, every fuzz
#                   harness for a short while, and clang-tidy)
# ./dev.sh check    the quick loop: formatting, the incremental build and every Linux test
# ./dev.sh bench    builds and runs the benchmarks
# ./dev.sh tidy     builds with clang and runs clang-tidy (.clang-tidy) over the project's sources
# ./dev.sh package  builds the Debian package dist/ravenlog_VERSION_ARCH.deb
# ./dev.sh windows  writes dist/ravenlog-VERSION-windows-x64.zip, building Qt, RE2 and GoogleTest
#                   for Windows first where this machine has not built them before
# ./dev.sh windows-test  only the Windows half of ./dev.sh test
# Build options live in CMakePresets.json; each command here uses a preset of it. RAVENLOG_JOBS
# sets the number of build and test jobs (default: one per CPU), RAVENLOG_RTF_CORPUS_DIR the
# folder of other programs' RTF files (default: ../shared/rtf-corpus), RAVENLOG_FUZZ_SECONDS how
# long each fuzz harness runs (default: 20).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
# shellcheck source=packaging/apt.sh
. "$root/packaging/apt.sh"
jobs=${RAVENLOG_JOBS:-$(nproc 2>/dev/null || echo 2)}
corpus=${RAVENLOG_RTF_CORPUS_DIR:-$root/../shared/rtf-corpus}
export RAVENLOG_RTF_CORPUS_DIR=$corpus
# The tests and tools read and write Cyrillic file names and text: a UTF-8 locale, whichever the
# machine has (a fresh one may have none but C.UTF-8).
case $(locale charmap 2>/dev/null) in
  UTF-8) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac

packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev
          clang libclang-rt-dev clang-format clang-tidy fonts-dejavu-core fonts-liberation
          qt6-translations-l10n appstream desktop-file-utils libre2-dev)
windows=$root/packaging/windows

# configure PRESET: cmake --preset, quiet unless it fails (then the whole output, which holds the
# error). A folder configured earlier with another generator is configured afresh.
configure() {
  local preset=$1 dir
  dir=$(preset_dir "$preset")
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  mkdir -p "$dir"
  if ! cmake --preset "$preset" >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log" >&2
    echo "Configuring $dir failed (log: $dir/configure.log)." >&2
    return 1
  fi
}
preset_dir() {
  case $1 in
    windows) echo "$root/build/windows/ci" ;;
    windows-app) echo "$root/build/windows/app" ;;
    *) echo "$root/build/$1" ;;
  esac
}
# build PRESET [TARGET...]
build() {
  local preset=$1; shift
  configure "$preset"
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build --preset "$preset" -j "$jobs" "${targets[@]}"
}
run_tests() { ctest --preset "$1" -j "$jobs"; }

# Fails when a C++ file differs from what .clang-format describes; prints the places.
check_format() {
  echo "== clang-format"
  local list
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    list=(git -C "$root" ls-files -z '*.cpp' '*.h')
  else
    list=(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0)
  fi
  "${list[@]}" | xargs -0 -n 16 -P "$jobs" clang-format --dry-run -Werror || {
    echo "Formatting differs from .clang-format: run clang-format -i on the files above." >&2
    return 1
  }
}

# Each harness for a while, all at once (one core each); their last lines are shown in turn.
run_fuzzers() {
  local seconds=${RAVENLOG_FUZZ_SECONDS:-20}
  build fuzz
  local harness name work pids=() names=() status=0
  for harness in "$root"/build/fuzz/bin/fuzz_*; do
    [ -x "$harness" ] || continue
    name=$(basename "$harness"); name=${name#fuzz_}
    work="$root/build/fuzz/corpus/$name"
    mkdir -p "$work"
    local seeds=("$work" "$root/tests/fuzz/seeds/$name")
    if [ "$name" = rtf_reader ] && [ -d "$corpus" ]; then
      seeds+=("$corpus")
    fi
    "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 "${seeds[@]}" >"$root/build/fuzz/$name.log" 2>&1 &
    pids+=($!); names+=("$name")
  done
  local i
  for i in "${!pids[@]}"; do
    echo "== fuzz ${names[$i]} for ${seconds}s"
    if ! wait "${pids[$i]}"; then
      status=1
      cat "$root/build/fuzz/${names[$i]}.log"
    else
      tail -n 12 "$root/build/fuzz/${names[$i]}.log"
    fi
  done
  return "$status"
}

# run_tidy: clang-tidy on every project source in the tidy build's compile database; fails on any
# finding. A header's findings are shown once, not once for each file that includes it.
run_tidy() {
  local dir=$root/build/tidy status=0
  run-clang-tidy -p "$dir" -j "$jobs" -quiet \
    "^$root/(common|conversion|rtf|search|load|settings|ui|tests|tools|bench)/" >"$dir/tidy.log" 2>&1 || status=$?
  sed 's/\x1b\[[0-9;]*m//g' "$dir/tidy.log" | awk '
    /^clang-tidy/ || /^[0-9]+ warnings? (and [0-9]+ errors? )?generated/ || /^Suppressed [0-9]+ warnings/ ||
      /^Use -header-filter/ || /^Use -system-headers/ { next }
    /^[^ ].*:[0-9]+:[0-9]+: (warning|error): / { skip = ($0 in seen); seen[$0] = 1; if (!skip) found++ }
    !skip { print }
    END { printf "clang-tidy: %d finding(s)\n", found; exit found > 0 }' || status=1
  return "$status"
}

# clang-tidy needs the compile database and the generated sources (Qt's moc output), not a build.
build_and_tidy() {
  build tidy autogen
  run_tidy
}

# make_package: the Debian package in dist/, built with Debian's hardening flags, its desktop entry
# and AppStream file checked first; prints the package's fields and files.
make_package() {
  install_missing "${packages[@]}" dpkg-dev file desktop-file-utils appstream
  "$root/packaging/validate.sh" "$root/packaging/ravenlog.desktop" "$root/packaging/ravenlog.metainfo.xml"
  RAVENLOG_PACKAGE_CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    RAVENLOG_PACKAGE_LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" build package
  mkdir -p "$root/dist"
  rm -f "$root"/dist/ravenlog_*.deb
  (cd "$root/build/package" && cpack -G DEB -D CPACK_OUTPUT_FILE_PREFIX="$root/dist")
  local deb
  for deb in "$root"/dist/ravenlog_*.deb; do
    dpkg-deb --info "$deb"
    dpkg-deb --contents "$deb"
  done
}

# Qt, RE2 and GoogleTest for Windows, from this machine's cache when it holds them.
windows_prefix() {
  echo "== Windows prefix"
  local prefix
  prefix=$("$windows/prefix.sh")
  echo "using $prefix"
}

# The Windows programs' packages as well as the Linux ones: one apt run for both.
windows_packages() { (. "$windows/env.sh" && printf '%s\n' "${windows_packages[@]}"); }

# step NAME COMMAND...: runs a step and says how long it took.
step() {
  local name=$1 start=$SECONDS; shift
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}

case "${1:-}" in
  run)
    install_missing "${packages[@]}"
    build release ravenlog
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      echo "Built build/release/bin/ravenlog; no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
      exit 1
    fi
    exec "$root/build/release/bin/ravenlog"
    ;;
  test)
    mapfile -t extra < <(windows_packages)
    step "packages" install_missing "${packages[@]}" "${extra[@]}"
    step "clang-format" check_format
    step "release build" build ci
    step "release tests" run_tests ci
    step "sanitizer build" build asan
    step "sanitizer tests" run_tests asan
    step "Windows prefix" windows_prefix
    step "Windows build and tests" "$windows/test.sh" "$root/build/ci"
    step "fuzzing" run_fuzzers
    step "clang-tidy" build_and_tidy
    ;;
  check)
    install_missing "${packages[@]}"
    check_format
    build ci
    run_tests ci
    ;;
  bench)
    install_missing "${packages[@]}"
    build release
    "$root/bench/measure.sh" "$root/build/release"
    ;;
  tidy)
    install_missing "${packages[@]}"
    build_and_tidy
    ;;
  package)
    make_package
    ;;
  windows)
    mapfile -t extra < <(windows_packages)
    install_missing "${packages[@]}" "${extra[@]}"
    windows_prefix
    "$windows/package.sh"
    ;;
  windows-test)
    mapfile -t extra < <(windows_packages)
    install_missing "${packages[@]}" "${extra[@]}"
    build ci ravenlog-convert ravenlog-genlog
    windows_prefix
    "$windows/test.sh" "$root/build/ci"
    ;;
  *)
    echo "usage: $0 run|test|check|bench|tidy|package|windows|windows-test" >&2
    exit 2
    ;;
esac
