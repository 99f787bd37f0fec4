#!/usr/bin/env bash
# Draws the program's icon for the hicolor theme at every size the package installs, from the same
# shapes as the window icon (ui/windows/resources/make_images.sh), each size drawn rather than
# scaled from a picture so that the large ones stay sharp. The results are committed; run this
# only to change them. Needs imagemagick.
set -euo pipefail
cd "$(dirname "$0")"

raven='polygon 93,30 81,25 73,21 64,24 58,34 44,42 26,52 8,66 3,74 17,73 30,69 40,67 55,63 67,52 75,40 80,34'
legs='line 46,64 44,80 line 53,62 53,80'

moon() {  # centre x, centre y, radius
  echo "fill '#e9dfb8' circle $1,$2 $(($1 + $3)),$2 fill '#d9cda0' circle $(($1 - $3 / 3)),$(($2 - $3 / 4)) $(($1 - $3 / 3 + $3 / 6)),$(($2 - $3 / 4)) fill '#d9cda0' circle $(($1 + $3 / 3)),$(($2 + $3 / 3)) $(($1 + $3 / 3 + $3 / 9)),$(($2 + $3 / 3))"
}

# icon SIZE FILE: the 64-pixel drawing of make_images.sh, scaled to SIZE before it is drawn.
icon() {
  local scale
  scale=$(awk -v s="$1" 'BEGIN { printf "%.6f", s / 64 }')
  convert -size "$1x$1" xc:none \
    -draw "push graphic-context scale $scale,$scale fill '#141b31' roundrectangle 1,1 62,62 12,12 pop graphic-context" \
    -draw "push graphic-context scale $scale,$scale $(moon 32 30 22) pop graphic-context" \
    -draw "push graphic-context scale $scale,$scale translate 6,9 scale 0.52,0.52 fill '#05070d' stroke '#05070d' stroke-width 2 $raven stroke-width 5 $legs pop graphic-context" \
    -draw "push graphic-context scale $scale,$scale fill '#6b4b2a' rectangle 8,50 56,52 pop graphic-context" \
    -depth 8 -strip "$2"
}

for size in 16 32 48 64 128 256; do
  mkdir -p "icons/${size}x${size}"
  icon "$size" "icons/${size}x${size}/ravenlog.png"
done

# The 64-pixel icon is the window icon: if the two drawings part, this says so.
if command -v compare >/dev/null; then
  differing=$(compare -metric AE icons/64x64/ravenlog.png ../ui/windows/resources/ravenlog.png null: 2>&1 || true)
  if [ "$differing" != 0 ]; then
    echo "The 64-pixel icon differs from the window icon in $differing pixels." >&2
    exit 1
  fi
fi
