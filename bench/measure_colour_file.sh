#!/usr/bin/env bash
# Peak memory of ravenlog-convert reading a huge hand-made "color.ini" (100 MB of line ends, and
# 100 MB of one line), beside the same run with no settings file: only the lines that have a cell
# are read, and a line is kept to a bounded size, so all three should cost about the same.
# usage: bench/measure_colour_file.sh BUILD_DIR [MEGABYTES]
set -euo pipefail
build=$1
megabytes=${2:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '{52}a\r\n' > "$work/log.doc"
head -c $((megabytes * 1024 * 1024)) /dev/zero | tr '\0' '\n' > "$work/ends.ini"
head -c $((megabytes * 1024 * 1024)) /dev/zero | tr '\0' ' ' > "$work/line.ini"

peak() {  # peak resident KiB of ravenlog-convert with the given arguments
  { /usr/bin/time -f "%M" "$build/bin/ravenlog-convert" "$@" "$work/log.doc" > /dev/null; } 2>&1 | tail -n 1
}
printf '%-34s %s KiB\n' "no settings file:" "$(peak)"
printf '%-34s %s KiB\n' "$megabytes MB of line ends:" "$(peak --settings "$work/ends.ini")"
printf '%-34s %s KiB\n' "$megabytes MB of one line of blanks:" "$(peak --settings "$work/line.ini")"
