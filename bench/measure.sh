#!/usr/bin/env bash
# Every benchmark in one run, on a generated million-line log and the document made from it.
# usage: bench/measure.sh BUILD_DIR
set -euo pipefail
build=$1
bin=$build/bin
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

echo "== ravenlog-convert, whole process"
"$here/measure_convert.sh" "$build"
echo "== ravenlog-convert, a huge colour file"
"$here/measure_colour_file.sh" "$build"
echo "== ravenlog-find beside grep, whole process, and the matcher in memory"
"$here/measure_search.sh" "$build"

"$bin/ravenlog-genlog" 1000000 > "$work/log.doc"
"$bin/ravenlog-convert" "$work/log.doc" > "$work/log.rtf"

echo "== conversion in memory"
"$bin/bench_conversion"
echo "== RTF reader and writer"
RAVENLOG_BENCH_RTF="$work/log.rtf" "$bin/bench_rtf_reader" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
echo "== rich-text view (QTextEdit for comparison, stopped at 120 s)"
RAVENLOG_BENCH_RTF="$work/log.rtf" "$bin/ravenlog-bench-view"
echo "== loading in parts, without a window"
"$bin/ravenlog-bench-load" "$work/log.doc" 3
echo "== end to end: \"Чпок\" to the first screen and to the whole document"
"$bin/ravenlog-bench-e2e" "$work/log.doc" 5
echo "== find bar: the typing pause to the first match shown, the pane of all matching lines"
"$bin/ravenlog-bench-find" "$work/log.rtf"
echo "== following the log while 100 lines a second are appended"
"$bin/ravenlog-bench-e2e" "$work/log.doc" 1 --follow 10
