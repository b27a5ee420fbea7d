#!/usr/bin/env bash
# Draws every picture of the program into assets/pictures/ with ImageMagick
# (Debian's `convert`, installed by scripts/setup.sh): the window backgrounds,
# the picture buttons, the logo, the list's default pictures and the wait
# window's animation. assets/pictures.rc builds the bitmaps into the programs;
# Animation.gif is copied beside them.
#
# Run from anywhere after changing a picture, and commit what it writes:
#     bash scripts/make-pictures.sh [--sheet build/pictures-sheet.png]
# --sheet also writes a contact sheet of everything at twice the size.
#
# The output is the same on every run: nothing is drawn from fonts (the marks
# are shapes), and BMP and GIF carry no dates.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/assets/pictures
sheet=
if [ "${1:-}" = "--sheet" ]; then sheet=${2:?--sheet needs a file name}; fi

command -v convert >/dev/null || { echo "make-pictures: ImageMagick's convert is missing (scripts/setup.sh)" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One palette for every window.
band_top='#D83A36'     # title band, top row
band_bottom='#B71C1C'  # title band, last row
band_gloss='#E4605C'   # the band's highlight just under its top edge
band_edge='#8E1616'    # outline along the band and the line under it
band_shadow='#D6D6D6'  # the soft line between band and body
body='#F2F2F2'
border='#8A8A8A'
panel='#FFFFFF'
panel_edge='#D2D2D2'
etch_dark='#DADADA'
etch_light='#FFFFFF'
key='#929292'          # RGB(146, 146, 146): the windows' shape is cut where this is
near_key='#939393'     # what an accidental key grey becomes

# Pictures are written without anything that changes from run to run.
bmp24() { convert "$1" +set date:create +set date:modify -alpha off -type TrueColor "BMP3:$2"; }
bmp32() {
    convert "$1" +set date:create +set date:modify -define bmp:format=bmp4 -type TrueColorAlpha "BMP:$2"
}

# ---------------------------------------------------------------- backgrounds
# background FILE WIDTH HEIGHT BAND [EXTRA-DRAW-ARGS...]
# BAND is the height of the title band with its edge (two rows: a dark red line
# and a soft grey one). The outline is dark red along the band and grey along
# the body. The corners are cut as a staircase of key pixels (3, 2, 1 pixels in
# the first three rows), so that the window looks rounded.
background() {
    local file=$1 w=$2 h=$3 band=$4
    shift 4
    local r=$((w - 1)) b=$((h - 1)) edge=$((band - 2)) shadow=$((band - 1))
    convert -size "${w}x${h}" "xc:$body" \
        \( -size "${w}x${edge}" "gradient:${band_top}-${band_bottom}" \) -geometry +0+0 -composite \
        +antialias \
        -fill "$band_gloss" -draw "line 3,1 $((r - 3)),1" \
        -fill "$band_edge" -draw "line 0,$edge $r,$edge" \
        -fill "$band_shadow" -draw "line 1,$shadow $((r - 1)),$shadow" \
        "$@" \
        +antialias \
        -fill "$band_edge" -draw "line 0,0 $r,0" -draw "line 0,0 0,$edge" -draw "line $r,0 $r,$edge" \
        -fill "$border" -draw "line 0,$shadow 0,$b" -draw "line $r,$shadow $r,$b" -draw "line 0,$b $r,$b" \
        -fill "$near_key" -opaque "$key" \
        -fill "$band_edge" -draw "point 2,1" -draw "point 1,2" -draw "point $((r - 2)),1" -draw "point $((r - 1)),2" \
        -fill "$border" -draw "point 2,$((b - 1))" -draw "point 1,$((b - 2))" \
        -draw "point $((r - 2)),$((b - 1))" -draw "point $((r - 1)),$((b - 2))" \
        -fill "$key" \
        -draw "line 0,0 2,0" -draw "line 0,1 1,1" -draw "point 0,2" \
        -draw "line $((r - 2)),0 $r,0" -draw "line $((r - 1)),1 $r,1" -draw "point $r,2" \
        -draw "line 0,$b 2,$b" -draw "line 0,$((b - 1)) 1,$((b - 1))" -draw "point 0,$((b - 2))" \
        -draw "line $((r - 2)),$b $r,$b" -draw "line $((r - 1)),$((b - 1)) $r,$((b - 1))" -draw "point $r,$((b - 2))" \
        "$work/$file.png"
    bmp24 "$work/$file.png" "$out/$file.bmp"
}

# The main window: the description and the promotion line on the body, an
# etched line under them, the list with its caption and its two links on a
# white panel, the two buttons on the body below.
background MainBackground 639 659 29 \
    -antialias \
    -fill "$etch_dark" -draw "line 12,103 626,103" -fill "$etch_light" -draw "line 12,104 626,104" \
    -fill "$panel" -stroke "$panel_edge" -strokewidth 1 -draw "roundrectangle 11.5,133.5 625.5,607.5 4,4" \
    -stroke none
# Information, confirmation and wait: one picture (band 40 pixels).
background DialogBackground 350 200 40
background AboutBackground 410 235 32
background PromotionBackground 440 330 40

# ---------------------------------------------------------------- picture buttons
# button FILE FILL-TOP FILL-BOTTOM OUTLINE: 116 x 26, rounded, softly shaded,
# with a light line along its top; its corners are the body's grey.
button() {
    local file=$1 top=$2 bottom=$3 outline=$4
    convert -size 116x26 "xc:$body" \
        \( -size 116x26 "gradient:${top}-${bottom}" \
           \( -size 116x26 xc:black -fill white -draw "roundrectangle 0.5,0.5 114.5,24.5 5,5" \) \
           -alpha off -compose CopyOpacity -composite \) -compose Over -composite \
        -fill none -stroke "$outline" -strokewidth 1 -draw "roundrectangle 0.5,0.5 114.5,24.5 5,5" \
        -stroke '#FFFFFF80' -draw "line 5,1.5 110,1.5" \
        "$work/$file.png"
    bmp24 "$work/$file.png" "$out/$file.bmp"
}
button ButtonA '#FFFFFF' '#DDDDDD' '#8F8F8F'
button ButtonB '#FFF6F4' '#F4C3BC' '#B71C1C'

# ---------------------------------------------------------------- top buttons
# Cut from the main background where the three buttons sit, so that their
# corners match the band beneath them; a rounded square with a white mark.
top_base() {  # top_base FILE X FILL OUTLINE
    convert "$work/MainBackground.png" -crop "22x21+$2+2" +repage \
        -antialias -fill "$3" -stroke "$4" -strokewidth 1 -draw "roundrectangle 1.5,1.5 19.5,18.5 4,4" \
        -stroke none "$work/$1.png"
}
top_button() {  # top_button NAME X MARK-DRAW-ARGS...
    local name=$1 x=$2
    shift 2
    top_base "${name}A" "$x" '#A51717' '#7E1010'
    top_base "${name}B" "$x" '#EE4A45' '#FFD0CC'
    for look in A B; do
        convert "$work/${name}${look}.png" -antialias -fill white -stroke none "$@" "$work/${name}${look}.png"
        bmp24 "$work/${name}${look}.png" "$out/${name}${look}.bmp"
    done
}
top_button TopAbout 570 -draw "rectangle 9.5,5 11.5,7" -draw "rectangle 9.5,8.7 11.5,15" \
    -draw "rectangle 8,8.7 11.5,9.8" -draw "rectangle 8,14 13,15"
top_button TopMinimize 590 -draw "rectangle 6,12.5 15,14.5"
top_button TopClose 612 -fill none -stroke white -strokewidth 2.2 -draw "line 7,6 14,13" -draw "line 14,6 7,13"

# ---------------------------------------------------------------- logo
# A red broom sweeping the buttons off a grey toolbar strip, on the body grey.
convert -size 64x64 "xc:$body" -antialias \
    -fill '#B5B5B5' -stroke '#8A8A8A' -strokewidth 1 -draw "roundrectangle 4.5,42.5 47.5,55.5 3,3" \
    -stroke none -fill '#FFFFFF' -draw "roundrectangle 8,46 14,52 1,1" \
    -fill '#E6E6E6' -draw "roundrectangle 18,46 24,52 1,1" \
    -fill '#CFCFCF' -draw "roundrectangle 28,46 34,52 1,1" \
    -fill none -stroke '#B0B0B0' -strokewidth 1.6 -draw "line 48,37 58,34" -draw "line 49,42.5 60,41" \
    -stroke none -fill '#BDBDBD' -draw "rectangle 51,47 54,50" -fill '#D6D6D6' -draw "rectangle 57,46 59,48" \
    -fill '#5E5E5E' -stroke '#4A4A4A' -strokewidth 0.6 -draw "polygon 56,3 59.5,5.5 44,28 40.5,25.5" \
    -stroke '#8E1616' -strokewidth 1 -fill '#C62828' -draw "polygon 38,22 48,29 42,44 24,36" \
    -fill '#E3504C' -stroke none -draw "polygon 38.5,23.5 46.3,29 44.5,33 34,27" \
    -stroke '#8E1616' -strokewidth 1 -draw "line 29,36.5 40,31" -draw "line 34,39.5 43,33" \
    -stroke '#7E1010' -fill '#A51717' -draw "polygon 37,20 50,29 48.5,31.5 35.5,22.5" \
    "$work/Logo.png"
bmp24 "$work/Logo.png" "$out/Logo.bmp"

# ---------------------------------------------------------------- list pictures
# 32 x 32 with an alpha channel. Generic drawings: a globe with a puzzle piece
# (a Chrome extension), the same in sea green with a wave over it (an Edge
# extension), an orange puzzle piece (a Firefox add-on), a parcel (an
# installed program), a window with a toolbar strip (an Internet Explorer
# toolbar). Fully transparent pixels are black, so straight and premultiplied
# alpha read the same there.
transparent_black() { convert "$1" -background black -alpha background "$1"; }

# colour_in MASK TOP BOTTOM OUTLINE OUT [DRAW-ARGS...]: a 32 x 32 picture of
# the shape MASK (white on black) filled with a gradient from TOP to BOTTOM,
# outlined along its edge, with DRAW-ARGS drawn inside the shape.
colour_in() {
    local mask=$1 top=$2 bottom=$3 outline=$4 result=$5
    shift 5
    convert "$mask" -morphology Erode Disk:1 "$work/inner.png"
    convert "$mask" "$work/inner.png" -fx 'u-v' "$work/edge.png"
    convert -size 32x32 "gradient:${top}-${bottom}" -antialias "$@" \
        \( -size 32x32 "xc:$outline" \) "$work/edge.png" -composite \
        "$mask" -alpha off -compose CopyOpacity -composite "$result"
}

# The puzzle piece, its unit square scaled by SCALE and moved by DX, DY: a
# square with knobs to the top and the right and a notch in the left side.
piece_mask() {  # piece_mask OUT SCALE DX DY
    local a="affine $2,0,0,$2,$3,$4"
    convert -size 32x32 xc:black -antialias -fill white \
        -draw "$a rectangle 4,10 22,28" -draw "$a circle 13,7.5 13,3" -draw "$a circle 24.5,19 29,19" \
        -fill black -draw "$a circle 4,19 7.3,19" "$1"
}

piece_mask "$work/piece-mask.png" 1 0 1
colour_in "$work/piece-mask.png" '#FFB74D' '#EF6C00' '#A84300' "$work/ListFirefox.png"

convert -size 32x32 xc:black -antialias -fill white -draw "circle 13.5,13.5 13.5,1.5" "$work/globe-mask.png"
colour_in "$work/globe-mask.png" '#64B5F6' '#1565C0' '#0D47A1' "$work/globe.png" \
    -fill none -stroke '#BBDEFB' -strokewidth 1 \
    -draw "ellipse 13.5,13.5 5.5,12 0,360" -draw "line 13.5,1 13.5,26" \
    -draw "line 2,9.5 25,9.5" -draw "line 2,17.5 25,17.5"
piece_mask "$work/small-mask.png" 0.56 15 13.5
colour_in "$work/small-mask.png" '#E0E0E0' '#9E9E9E' '#5F5F5F' "$work/small-piece.png"
convert "$work/globe.png" "$work/small-piece.png" -compose Over -composite "$work/ListChrome.png"

colour_in "$work/globe-mask.png" '#4DD0B4' '#00897B' '#00574B' "$work/sea-globe.png" \
    -fill none -stroke '#B2EBE0' -strokewidth 1.5 \
    -draw "path 'M 3,16 C 8,9 12,9 14.5,14 S 20,20 25,12'" \
    -strokewidth 1 -draw "path 'M 5,21 C 9,16 12,16 14,19 S 19,23 23,19'"
convert "$work/sea-globe.png" "$work/small-piece.png" -compose Over -composite "$work/ListEdge.png"

convert -size 32x32 xc:none -antialias -stroke '#7A5530' -strokewidth 1 \
    -fill '#C8955A' -draw "polygon 3.5,11.5 16,16.5 16,29.5 3.5,24.5" \
    -fill '#A87640' -draw "polygon 16,16.5 28.5,11.5 28.5,24.5 16,29.5" \
    -fill '#E6BE86' -draw "polygon 3.5,11.5 16,6.5 28.5,11.5 16,16.5" \
    -stroke none -fill '#F3DDB5' -draw "polygon 8.5,9.5 11,8.5 23.5,13.5 21,14.5" \
    -fill '#EBD0A0' -draw "polygon 21,14.5 23.5,13.5 23.5,20 21,21" \
    "$work/ListProgram.png"

convert -size 32x32 xc:none -antialias \
    -fill '#FFFFFF' -stroke '#78909C' -strokewidth 1 -draw "roundrectangle 2.5,4.5 29.5,27.5 2,2" \
    -stroke none -fill '#1E88E5' -draw "roundrectangle 3,5 29,10 1.5,1.5" -draw "rectangle 3,8 29,10" \
    -fill '#BBDEFB' -draw "rectangle 3,11 29,16" \
    -fill '#1565C0' -draw "rectangle 5,12 8,15" -draw "rectangle 10,12 13,15" -draw "rectangle 15,12 18,15" \
    -fill '#90CAF9' -draw "rectangle 21,13 27,14" \
    -fill '#CFD8DC' -draw "rectangle 6,19 25,20" -draw "rectangle 6,23 20,24" \
    "$work/ListIE.png"

for picture in ListChrome ListFirefox ListProgram ListIE ListEdge; do
    transparent_black "$work/$picture.png"
    bmp32 "$work/$picture.png" "$out/$picture.bmp"
done

# ---------------------------------------------------------------- animation
# Twelve dots on a ring; the lit one walks clockwise with a fading tail.
# 48 x 48 on the body grey, 80 ms a frame, looping forever.
frames=()
for frame in $(seq 0 11); do
    args=()
    for dot in $(seq 0 11); do
        age=$(( (frame - dot + 12) % 12 ))
        read -r x y colour radius < <(awk -v d="$dot" -v a="$age" 'BEGIN {
            t = d * 3.14159265358979 / 6
            x = 24 + 16 * sin(t); y = 24 - 16 * cos(t)
            # From the band red (lit) to a light grey (oldest).
            f = a < 6 ? a / 6 : 1
            r = 198 + (221 - 198) * f; g = 40 + (214 - 40) * f; b = 40 + (214 - 40) * f
            printf "%.2f %.2f #%02X%02X%02X %.2f\n", x, y, r, g, b, (a == 0 ? 3.4 : a < 3 ? 3.1 : 2.7)
        }')
        args+=(-fill "$colour" -draw "circle $x,$y $(awk -v x="$x" -v r="$radius" 'BEGIN { printf "%.2f", x + r }'),$y")
    done
    convert -size 48x48 "xc:$body" -antialias "${args[@]}" "$work/frame$(printf %02d "$frame").png"
    frames+=("$work/frame$(printf %02d "$frame").png")
done
convert -delay 8 -loop 0 -dispose None "${frames[@]}" +set date:create +set date:modify \
    -layers RemoveDups "$out/Animation.gif"

# ---------------------------------------------------------------- contact sheet
if [ -n "$sheet" ]; then
    mkdir -p "$(dirname "$sheet")"
    # Pictures with alpha shown on the body grey and on the band red.
    for picture in ListChrome ListFirefox ListProgram ListIE ListEdge; do
        convert -size 32x32 "xc:$body" "$work/$picture.png" -compose Over -composite "$work/$picture-on-body.png"
        convert -size 32x32 xc:white "$work/$picture.png" -compose Over -composite "$work/$picture-on-white.png"
    done
    convert "$out/Animation.gif" -coalesce "$work/anim-%02d.png"
    list=(MainBackground DialogBackground AboutBackground PromotionBackground ButtonA ButtonB
          TopAboutA TopAboutB TopMinimizeA TopMinimizeB TopCloseA TopCloseB Logo)
    files=()
    for picture in "${list[@]}"; do files+=("$out/$picture.bmp"); done
    for picture in ListChrome ListFirefox ListProgram ListIE ListEdge; do
        files+=("$work/$picture-on-body.png" "$work/$picture-on-white.png")
    done
    files+=("$work"/anim-*.png)
    # Each at twice its size, pixels kept square.
    big=()
    for file in "${files[@]}"; do
        name=$(basename "${file%.*}")
        convert "$file" -filter point -resize 200% -set label "$name" "$work/big-$name.png"
        big+=("$work/big-$name.png")
    done
    # The backgrounds in one row, the small pictures in rows beneath.
    font=$(fc-match -f '%{file}' sans)
    montage -background '#FFFFFF' -font "$font" -pointsize 12 "${big[@]:0:4}" -tile 4x -geometry '+10+10' \
        "$work/sheet-backgrounds.png"
    montage -background '#FFFFFF' -font "$font" -pointsize 11 "${big[@]:4}" -tile 8x -geometry '240x120>+8+8' \
        "$work/sheet-small.png"
    convert "$work/sheet-backgrounds.png" "$work/sheet-small.png" -background '#FFFFFF' -gravity West -append +repage \
        +set date:create +set date:modify "$sheet"
    echo "make-pictures: contact sheet $sheet"
fi
echo "make-pictures: pictures written to $out"
