#!/usr/bin/env bash
# ./dev.sh run    installs what is missing, builds and starts the program
# ./dev.sh test   installs what is missing, checks the formatting, builds and runs every test (also
#                 under sanitizers, and every fuzz harness for a short while)
# ./dev.sh bench  builds and runs the benchmarks
# ./dev.sh tidy   builds with clang and runs clang-tidy (.clang-tidy) over the project's sources
# RAVENLOG_JOBS sets the number of build and test jobs (default: one per CPU);
# RAVENLOG_RTF_CORPUS_DIR the folder of other programs' RTF files (default: ../shared/rtf-corpus).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
jobs=${RAVENLOG_JOBS:-$(nproc 2>/dev/null || echo 2)}
corpus=${RAVENLOG_RTF_CORPUS_DIR:-$root/../shared/rtf-corpus}

packages=(cmake make g++ pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev
          clang libclang-rt-dev clang-format clang-tidy fonts-dejavu-core fonts-liberation
          qt6-translations-l10n libre2-dev)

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
  *)
    echo "usage: $0 run|test|bench|tidy" >&2
    exit 2
    ;;
esac
