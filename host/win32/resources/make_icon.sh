#!/usr/bin/env bash
# Draws the tillora application icon (an orange tile with a white storefront)
# and writes it as a .ico holding 32-bit images of 16 to 256 pixels.
# Usage: make_icon.sh OUTPUT.ico
set -euo pipefail
out=${1:?usage: make_icon.sh OUTPUT.ico}
convert_bin=${CONVERT:-convert}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The master image is drawn once at 256 px; smaller sizes are scaled from it.
"$convert_bin" -size 256x256 xc:none \
  -fill '#F57C00' -draw 'roundrectangle 8,8 247,247 44,44' \
  -fill white -draw 'rectangle 60,124 196,204' \
  -fill '#F57C00' -draw 'rectangle 78,148 118,204' -draw 'rectangle 136,148 178,180' \
  -fill white -draw 'polygon 44,104 64,56 192,56 212,104' \
  -fill '#FFCC80' -draw 'polygon 94,56 116,56 111,104 78,104' -draw 'polygon 140,56 162,56 178,104 145,104' \
  -fill white -draw 'circle 61,104 61,121' -draw 'circle 128,104 128,121' -draw 'circle 195,104 195,121' \
  -fill '#FFCC80' -draw 'circle 95,104 95,121' -draw 'circle 161,104 161,121' \
  "PNG32:$work/master.png"

sizes=(16 24 32 48 64 128 256)
images=()
for s in "${sizes[@]}"; do
  "$convert_bin" "$work/master.png" -resize "${s}x${s}" -define png:color-type=6 "PNG32:$work/$s.png"
  images+=("$work/$s.png")
done
# BMP-encoded entries keep every image at 32 bits per pixel with its alpha channel.
"$convert_bin" "${images[@]}" -define icon:format=bmp "$out"
