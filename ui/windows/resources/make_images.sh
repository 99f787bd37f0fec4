#!/usr/bin/env bash
# Draws the splash picture (567 x 425) and the window icon with ImageMagick. The results are
# committed; run this only to change them. Needs imagemagick, fonts-dejavu-core, fonts-liberation.
set -euo pipefail
cd "$(dirname "$0")"

serif=/usr/share/fonts/truetype/liberation/LiberationSerif-Bold.ttf
sans=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
sansBold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
mono=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf

# A perched raven facing right, in a 100 x 100 box.
raven='polygon 93,30 81,25 73,21 64,24 58,34 44,42 26,52 8,66 3,74 17,73 30,69 40,67 55,63 67,52 75,40 80,34'
legs='line 46,64 44,80 line 53,62 53,80'

moon() {  # centre x, centre y, radius
  echo "fill '#e9dfb8' circle $1,$2 $(($1 + $3)),$2 fill '#d9cda0' circle $(($1 - $3 / 3)),$(($2 - $3 / 4)) $(($1 - $3 / 3 + $3 / 6)),$(($2 - $3 / 4)) fill '#d9cda0' circle $(($1 + $3 / 3)),$(($2 + $3 / 3)) $(($1 + $3 / 3 + $3 / 9)),$(($2 + $3 / 3))"
}

convert -size 567x425 gradient:'#070a14'-'#1a2340' \
  -fill '#0000004d' -draw "rectangle 0,395 567,425" \
  -draw "$(moon 92 70 56)" \
  -draw "push graphic-context translate 28,16 scale 1.35,1.35 fill '#05070d' stroke '#05070d' stroke-width 1 $raven stroke-width 2.5 $legs pop graphic-context" \
  -fill '#3b2a17' -draw "line 20,126 175,120" -draw "line 20,127 175,121" -draw "line 20,128 175,122" \
  -font "$serif" -pointsize 62 -fill '#0b0f1d' -annotate +193+92 'Ravenmoor' \
  -fill '#f0d889' -annotate +190+89 'Ravenmoor' \
  -font "$sans" -pointsize 24 -fill '#e8ecf5' -annotate +192+126 'Читалка лога' \
  -font "$sans" -pointsize 15 -fill '#9aa6c4' -annotate +193+150 'цветной просмотр чата игры' \
  -fill '#0d1224' -stroke '#34405f' -strokewidth 1 -draw "roundrectangle 24,178 543,372 8,8" -stroke none \
  -font "$mono" -pointsize 13 \
  -fill '#ffd24a' -annotate +40+204 '[Система]  Сервер перезапустится в 03:00' \
  -fill '#dfe6f2' -annotate +40+228 '[Общий]    Алдар: кто идёт к Чёрным болотам?' \
  -fill '#ff8fd0' -annotate +40+252 '[Приват]   Книжник: жду у северных ворот' \
  -fill '#7fe07f' -annotate +40+276 '[Торговля] Продам кольцо ворона, 40 золота' \
  -fill '#7fc8ff' -annotate +40+300 '[Клан]     Сбор в замке после заката' \
  -fill '#ffa64d' -annotate +40+324 '[Альянс]   Осада начнётся в 21:00' \
  -fill '#ff6b6b' -annotate +40+348 '[Бой]      Вы нанесли 127 урона' \
  -font "$sansBold" -pointsize 14 -fill '#c9d1e6' -annotate +40+406 'Версия 1.3' \
  -font "$sans" -pointsize 12 -fill '#7a86a6' -gravity SouthEast -annotate +24+14 'загрузка настроек…' \
  -quality 92 splash.jpg

convert -size 64x64 xc:none \
  -fill '#141b31' -draw 'roundrectangle 1,1 62,62 12,12' \
  -draw "$(moon 32 30 22)" \
  -draw "push graphic-context translate 6,9 scale 0.52,0.52 fill '#05070d' stroke '#05070d' stroke-width 2 $raven stroke-width 5 $legs pop graphic-context" \
  -fill '#6b4b2a' -draw 'rectangle 8,50 56,52' \
  -depth 8 ravenlog.png
