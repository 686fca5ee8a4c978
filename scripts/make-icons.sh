#!/usr/bin/env bash
# Makes the program's icon from a picture the viewer itself draws: the
# headless runner views the mirror ball of samples/spheres.gif (reduced once,
# SLANTED, more contrast) and saves the screen with its own PNG export
# (`@png`, one bit a pixel, amber); ImageMagick then cuts the ball out as a
# round icon in the sizes the desktop asks for, into data/icons/.
#
#   scripts/make-icons.sh [BUILD_DIR]     (default: build)
#
# The icons are committed, so that building and installing never need
# ImageMagick; run this again only to change them, and look at the result.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
need_packages imagemagick

BUILD_DIR=${1:-build}
HEADLESS="$BUILD_DIR/duoscope-headless"
if [ ! -x "$HEADLESS" ]; then
  echo "no program at $HEADLESS (build it first: cmake --build $BUILD_DIR --target duoscope-headless)" >&2
  exit 1
fi
scratch_folder
WORK=$SCRATCH

# spheres.gif is the last file of samples/. R halves it to 320 x 240; five
# steps right and one down put the mirror ball near the middle of the screen.
echo 'END ENTER R HOME RIGHT RIGHT RIGHT RIGHT RIGHT DOWN F7 > > > > > > > > SPACE
      @png icon ESC ESC' |
  timeout 60 "$HEADLESS" --dir samples --out "$WORK" - >"$WORK/transcript"
if ! grep -qx 'snap icon' "$WORK/transcript" || [ ! -s "$WORK/icon.png" ]; then
  echo "the headless runner wrote no icon.png:" >&2
  cat "$WORK/transcript" >&2
  exit 1
fi

# The screen's pixels are taller than wide (the window shows each 2 across
# and 3 down), so 288 x 192 screen pixels, 96 x 96 cells of 3 x 2, are a
# square on the monitor; this one holds the ball with a thin margin.
BALL=288x192+216+103
# No dates in the files, so that the same picture gives the same bytes.
PNG_OUT=(-strip -define png:exclude-chunks=date,time)

# Keeps a disc of 90 % of the side, its edge smoothed at 4 times the size.
round() {
  local size=$1 picture=$2 out=$3
  local big=$((size * 4)) centre=$((size * 2)) radius=$((size * 4 * 45 / 100))
  convert -size "${big}x${big}" xc:black -fill white \
    -draw "circle $centre,$centre $centre,$((centre - radius))" \
    -filter box -resize "${size}x${size}" "$WORK/mask.png"
  convert "$picture" "$WORK/mask.png" -alpha off -compose CopyOpacity -composite \
    "${PNG_OUT[@]}" "PNG32:$out"
}

convert "$WORK/icon.png" -crop "$BALL" +repage "$WORK/ball.png"
# 48: each icon pixel is the mean of 2 x 2 cells, exactly, so no moire.
convert "$WORK/ball.png" -filter box -resize '48x48!' "$WORK/48.png"
# 128: the mean of each cell (the shade it shows), then a smooth step up.
convert "$WORK/ball.png" -filter box -resize '96x96!' -filter Lanczos -resize '128x128!' "$WORK/128.png"
# 256: near the screen's own size, so the dots of the halftone stay visible.
convert "$WORK/ball.png" -filter Lanczos -resize '256x256!' "$WORK/256.png"

mkdir -p data/icons
for size in 48 128 256; do
  round "$size" "$WORK/$size.png" "data/icons/duoscope-$size.png"
  echo "data/icons/duoscope-$size.png"
done
