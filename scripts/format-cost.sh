#!/usr/bin/env bash
# What loading a photograph of another format costs as a whole process:
# `duoscope-headless --all-formats` with the script "DOWN ENTER" (start,
# picker, load into the store, the first redraw, end) in a folder that holds
# only that picture, beside the format's own library tool decoding the same
# file in the same run:
#   photo12mp.jpg (4000 x 3000)   djpeg -scale 1/8 -outfile /dev/null (the
#                                 viewer reduces it 1/8 to fit, by the same
#                                 DCT scaling)
#   photo1080.png (1920 x 1080)   pngtopnm, output to /dev/null
#   photo1080.webp (1920 x 1080)  dwebp -ppm -o /dev/null
#
#   scripts/format-cost.sh [ROUNDS]      (default 15)
#
# Builds the Release programs in build-bench, writes the photographs
# (make-format-pictures --photos), lets the folders stand 3 s (so the file
# layer keeps their listings, as a folder of pictures is when the picker
# lists it), then takes perf's task-clock of both programs in turn: ROUNDS
# rounds of 5 runs of each, the median of the rounds, and the viewer's time
# over the tool's. The goals: at most 1.2 for the JPEG and the PNG.
# HEADLESS=path measures another build of duoscope-headless instead.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
rounds="${1:-15}"
build_timed_programs libjpeg-turbo-progs netpbm webp -- duoscope-headless make-format-pictures
headless="${HEADLESS:-$PWD/build-bench/duoscope-headless}"

bench_folder format-cost
mkdir -p "$work/all" "$work/out"
build-bench/make-format-pictures --photos "$work/all"
echo "DOWN ENTER" >"$work/load.txt"
pictures=(photo12mp.jpg photo1080.png photo1080.webp)
for picture in "${pictures[@]}"; do
  mkdir -p "$work/${picture%.*}-${picture##*.}"
  cp "$work/all/$picture" "$work/${picture%.*}-${picture##*.}/"
done
sleep 3

# The tool's command for a picture (FILE standing for its path).
tool() {
  case "$1" in
    *.jpg) echo "djpeg -scale 1/8 -outfile /dev/null FILE" ;;
    *.png) echo "pngtopnm FILE" ;;
    *.webp) echo "dwebp -quiet -ppm FILE -o /dev/null" ;;
  esac
}

cd "$work"
# The viewer must hold the whole picture it is timed on.
for picture in "${pictures[@]}"; do
  folder="${picture%.*}-${picture##*.}"
  echo "DOWN ENTER @state check" | "$headless" --all-formats --dir "$folder" --out out - >/dev/null
  held=$(awk -F= '/^RowsHeld=/ { r = $2 } /^PicHeight=/ { h = $2 } END { print (r >= h && h > 0) ? "yes" : "no" }' out/check.state)
  [ "$held" = yes ] || { echo "format-cost: $picture is not held whole" >&2; exit 1; }
done
printf '| Picture | File bytes | duoscope-headless --all-formats DOWN ENTER | Library tool | Tool | Viewer / tool |\n'
printf '|---|---:|---:|---|---:|---:|\n'
for picture in "${pictures[@]}"; do
  folder="${picture%.*}-${picture##*.}"
  shown=$(tool "$picture")
  command=${shown/FILE/all/$picture}
  : >"h-$folder"
  : >"t-$folder"
  for _ in $(seq "$rounds"); do
    task_clock "$headless" --all-formats --dir "$folder" --out out load.txt >>"h-$folder"
    # shellcheck disable=SC2086
    task_clock $command >>"t-$folder"
  done
  h=$(median <"h-$folder")
  t=$(median <"t-$folder")
  bytes=$(stat -c %s "all/$picture")
  awk -v p="$picture" -v b="$bytes" -v h="$h" -v t="$t" -v c="$shown" \
    'BEGIN { printf "| %s | %d | %.2f ms | `%s` | %.2f ms | %.2f |\n", p, b, h, c, t, h / t }'
done
