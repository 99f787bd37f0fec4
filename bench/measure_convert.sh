#!/usr/bin/env bash
# Whole-process figures of ravenlog-convert on a generated million-line log, side by side with
# wc -l and cat on the same file: median wall time of several runs, peak memory, and the cost of
# ten times the lines.
# usage: bench/measure_convert.sh BUILD_DIR [LINES]
set -euo pipefail
build=$1
lines=${2:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/ravenlog-genlog" "$lines" > "$work/big.doc"
"$build/bin/ravenlog-genlog" $((lines / 10)) > "$work/small.doc"
runs=${RUNS:-9}

# median wall seconds of a command
median() {
  local times=() i
  for ((i = 0; i < runs; i++)); do
    times+=("$( { /usr/bin/time -f "%e" "$@" > /dev/null 2>/dev/null; } 2>&1 | tail -n 1)")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}
# finer: nanosecond clock around the command
median_ns() {
  local times=() i start end
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N); "$@" > /dev/null 2>&1; end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'
}

size=$(stat -c %s "$work/big.doc")
cat "$work/big.doc" > /dev/null  # warm the page cache
wc_ms=$(median_ns wc -l "$work/big.doc")
cat_ms=$(median_ns cat "$work/big.doc")
conv_ms=$(median_ns "$build/bin/ravenlog-convert" "$work/big.doc")
small_ms=$(median_ns "$build/bin/ravenlog-convert" "$work/small.doc")
peak_kb=$( { /usr/bin/time -f "%M" "$build/bin/ravenlog-convert" "$work/big.doc" > /dev/null; } 2>&1 | tail -n 1)
echo "log: $lines lines, $size bytes; median of $runs runs"
echo "wc -l:            $wc_ms ms"
echo "cat:              $cat_ms ms"
echo "ravenlog-convert: $conv_ms ms  ($(awk -v a="$conv_ms" -v b="$wc_ms" 'BEGIN{printf "%.1f", a/b}') x wc -l)"
echo "peak memory:      $((peak_kb / 1024)) MiB  ($(awk -v a="$peak_kb" -v b="$size" 'BEGIN{printf "%.2f", a*1024/b}') x the log)"
echo "$((lines / 10)) lines:     $small_ms ms  (10x the lines costs $(awk -v a="$conv_ms" -v b="$small_ms" 'BEGIN{printf "%.1f", a/b}') x the time)"
