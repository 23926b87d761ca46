#!/usr/bin/env bash
# Draws the installer's pictures: the header emblem (a 45 x 45 bitmap with 24
# bits per pixel), the side picture of the body (a 467 x 472 JPEG) and the
# program icon. Abstract shapes and gradients only. The results are committed
# under qt/resources, with the Windows program's copies under win32/resources;
# rerun this script only to change them.
set -euo pipefail

# The convert first on PATH may be something else: use ImageMagick's own.
convert=/usr/bin/convert
out="$(cd "$(dirname "$0")/.." && pwd)/qt/resources"
mkdir -p "$out"

# Header emblem: a blue disc with a lighter ring and three rising bars.
"$convert" -size 45x45 xc:white \
    -fill '#1f4e8c' -stroke '#0f2f5c' -strokewidth 1 -draw 'circle 22,22 22,2' \
    -fill none -stroke '#8fb8e8' -strokewidth 2 -draw 'circle 22,22 22,7' \
    -stroke none -fill '#ffffff' \
    -draw 'rectangle 13,25 17,31' -draw 'rectangle 20,20 24,31' -draw 'rectangle 27,15 31,31' \
    -type TrueColor -define bmp:format=bmp3 BMP3:"$out/header.bmp"

# Side picture: a pale sky over layered rolling hills and a low sun, with a
# pale field in front. The window shows the picture at 248 x 260 and lays its
# three red warning lines over the field (from about row 385 of the picture
# down), so the field stays nearly white to keep red text readable on it.
"$convert" -size 467x472 gradient:'#eaf2fb-#b9d3ee' \
    -fill '#fff3c4' -draw 'circle 330,150 330,112' \
    -fill '#9cc3a4' -draw 'path "M 0,290 C 120,230 260,250 467,220 L 467,472 L 0,472 Z"' \
    -fill '#6fa585' -draw 'path "M 0,335 C 150,285 300,330 467,292 L 467,472 L 0,472 Z"' \
    -fill '#c9dfc9' -draw 'path "M 0,352 C 170,330 320,360 467,335 L 467,472 L 0,472 Z"' \
    -fill '#f3f8f2' -draw 'path "M 0,366 C 170,352 320,374 467,356 L 467,472 L 0,472 Z"' \
    -blur 0x1 -quality 90 "$out/side.jpg"

# Program icon: the emblem, larger and on a transparent ground.
"$convert" -size 64x64 xc:none \
    -fill '#1f4e8c' -stroke '#0f2f5c' -strokewidth 2 -draw 'circle 32,32 32,3' \
    -fill none -stroke '#8fb8e8' -strokewidth 3 -draw 'circle 32,32 32,10' \
    -stroke none -fill '#ffffff' \
    -draw 'rectangle 19,36 25,45' -draw 'rectangle 29,29 35,45' -draw 'rectangle 39,22 45,45' \
    PNG32:"$out/icon.png"

# The Windows program's copies, in formats that Windows loads without further
# libraries: the emblem as it is, the side picture as a bitmap already at the
# size the window shows it (248 x 260), and the icon in the sizes Windows asks
# for.
win="$(cd "$(dirname "$0")/.." && pwd)/win32/resources"
mkdir -p "$win"
cp "$out/header.bmp" "$win/header.bmp"
"$convert" "$out/side.jpg" -filter Lanczos -resize '248x260!' -type TrueColor -define bmp:format=bmp3 \
    BMP3:"$win/side.bmp"
"$convert" "$out/icon.png" -define icon:auto-resize=64,48,32,16 "$win/upgrade.ico"
