#!/bin/sh
# Draws the pictures of the settings and first-run screens at 160, 240 and 320 dpi into a folder (run by
# hand with ImageMagick: app/images/draw/draw-settings-images.sh app/images). Each picture is drawn once
# at four times its 160-dpi size and scaled down, so the three densities match.
#   icon_bandeira_1..3  the flags of the languages 1 (Português), 2 (English), 3 (Español), 48 x 48
#   ok                  the wizard's end mark, 72 x 72
#   rede                the temporary access code's network picture, 96 x 96
set -eu
out=${1:?usage: draw-settings-images.sh FOLDER}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# scale NAME SIZE: the 4x drawing $work/NAME.png to NAME-160/240/320.png
scale() {
    for density in 160:1 240:1.5 320:2; do
        dpi=${density%%:*}
        factor=${density##*:}
        px=$(awk "BEGIN { print int($2 * $factor + 0.5) }")
        convert "$work/$1.png" -filter Lanczos -resize "${px}x${px}" -strip "PNG32:$out/$1-$dpi.png"
    done
}

# flag NAME: $work/NAME-flag.png (192 x 128) given rounded corners and a thin edge, centred on 192 x 192
flag() {
    convert -size 192x128 xc:none -fill white -draw "roundrectangle 0,0 191,127 14,14" "$work/mask.png"
    convert "$work/$1-flag.png" "$work/mask.png" -compose DstIn -composite -compose Over \
        -fill none -stroke '#50000000' -strokewidth 3 -draw "roundrectangle 1,1 190,126 14,14" \
        -background none -gravity center -extent 192x192 "$work/$1.png"
    scale "$1" 48
}

# Português: green, the yellow rhombus, the blue globe with its white band.
convert -size 192x128 xc:'#009c3b' \
    -fill '#ffdf00' -draw "polygon 18,64 96,14 174,64 96,114" \
    -fill '#002776' -draw "circle 96,64 96,32" \
    -fill none -stroke white -strokewidth 6 -draw "arc 50,48 142,124 200,340" \
    "$work/icon_bandeira_1-flag.png"
flag icon_bandeira_1

# English: the union flag.
convert -size 192x128 xc:'#012169' \
    -stroke white -strokewidth 26 -draw "line 0,0 192,128" -draw "line 192,0 0,128" \
    -stroke '#c8102e' -strokewidth 9 -draw "line 0,0 192,128" -draw "line 192,0 0,128" \
    -stroke none -fill white -draw "rectangle 76,0 116,128" -draw "rectangle 0,44 192,84" \
    -fill '#c8102e' -draw "rectangle 84,0 108,128" -draw "rectangle 0,52 192,76" \
    "$work/icon_bandeira_2-flag.png"
flag icon_bandeira_2

# Español: red, yellow twice as wide, red.
convert -size 192x128 xc:'#aa151b' -fill '#f1bf00' -draw "rectangle 0,32 192,95" \
    "$work/icon_bandeira_3-flag.png"
flag icon_bandeira_3

# ok: a teal disc with a white tick.
convert -size 288x288 xc:none \
    -fill '#26a69a' -stroke '#80cbc4' -strokewidth 10 -draw "circle 144,144 144,14" \
    -stroke white -strokewidth 30 -draw "stroke-linecap round line 80,150 124,196" \
    -draw "stroke-linecap round line 124,196 212,102" \
    "$work/ok.png"
scale ok 72

# rede: four producers joined into one network.
convert -size 384x384 xc:none \
    -stroke '#80cbc4' -strokewidth 16 \
    -draw "line 192,200 192,80" -draw "line 192,200 84,292" -draw "line 192,200 300,292" \
    -draw "line 192,80 84,292" -draw "line 84,292 300,292" -draw "line 300,292 192,80" \
    -stroke white -strokewidth 8 -fill '#26a69a' \
    -draw "circle 192,80 192,36" -draw "circle 84,292 84,248" -draw "circle 300,292 300,248" \
    -fill '#ffc107' -draw "circle 192,200 192,162" \
    "$work/rede.png"
scale rede 96
