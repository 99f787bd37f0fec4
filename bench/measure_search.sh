#!/usr/bin/env bash
# Whole-process figures of ravenlog-find on the document of a generated million-line log, side by
# side with grep on the same text in UTF-8: counting the paragraphs with a plain word, case
# ignored, and with an expression; median wall time of several runs. Then the matcher in memory.
# usage: bench/measure_search.sh BUILD_DIR [LINES]
set -euo pipefail
build=$1
lines=${2:-1000000}
bin=$build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${RUNS:-9}
"$bin/ravenlog-genlog" "$lines" > "$work/log.doc"
"$bin/ravenlog-convert" "$work/log.doc" > "$work/log.rtf"
iconv -f cp1251 -t utf-8 "$work/log.doc" > "$work/log.txt"
# grep folds Cyrillic case only in a UTF-8 locale.
locale=C.UTF-8
if locale -a 2>/dev/null | grep -qix 'ru_RU.utf-\?8'; then locale=ru_RU.UTF-8; fi

# median wall milliseconds of a command; its output goes to a file, since grep stops at the first
# match when it writes to /dev/null
median_ms() {
  local times=() i start end
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N); "$@" > "$work/out" 2>&1 || true; end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'
}

cat "$work/log.rtf" "$work/log.txt" > /dev/null  # warm the page cache
echo "log: $lines lines; document $(stat -c %s "$work/log.rtf") bytes; grep in $locale; median of $runs runs"
compare() {
  local label=$1 pattern=$2 grepMode=$3 findMode=$4
  local grepCount findCount grepMs findMs
  grepCount=$(LC_ALL=$locale grep -c -i "$grepMode" "$pattern" "$work/log.txt" || true)
  findCount=$("$bin/ravenlog-find" --count $findMode "$pattern" "$work/log.rtf" || true)
  grepMs=$(LC_ALL=$locale median_ms grep -c -i "$grepMode" "$pattern" "$work/log.txt")
  findMs=$(median_ms "$bin/ravenlog-find" --count $findMode "$pattern" "$work/log.rtf")
  echo "$label: grep -c -i $grepMode $grepMs ms ($grepCount lines); ravenlog-find --count $findMode $findMs ms" \
    "($findCount paragraphs; $(awk -v a="$findMs" -v b="$grepMs" 'BEGIN{printf "%.2f", a/b}') x grep)"
}
compare "plain word  " "золото" -F ""
compare "expression  " '[Зз]олот\w*' -E --regex
# The document's reading alone, for what the search adds to it.
echo "reading the document alone (ravenlog-rtfdump): $(median_ms "$bin/ravenlog-rtfdump" "$work/log.rtf") ms"

echo "== the matcher in memory"
RAVENLOG_BENCH_RTF="$work/log.rtf" "$bin/bench_search" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
