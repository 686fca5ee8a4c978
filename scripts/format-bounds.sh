#!/usr/bin/env bash
# What the loading bounds save and cost, as whole processes: every probe of
# make-format-pictures --probes (hostile: a progressive JPEG of 694 scans
# at 16000 x 16000, the same at 8000 x 8000 in 4 MB, 300 bytes declaring
# 16000 x 16000, a 50 GB hole of zeros after a first scan, a PNG behind
# twenty chunks of 2 GB, a JPEG behind 300 MB of comments, a lossless WebP
# of 8700 x 8700 in a few kilobytes; ordinary: a phone's portrait, a
# 24-megapixel progressive JPEG, a 100-megapixel baseline one, a 16384 x
# 16384 PNG, an 8000 x 8000 lossy WebP), alone in its folder, loaded by
# `duoscope-headless --all-formats` with the script "DOWN ENTER @state s"
# under /usr/bin/time -v: the CPU time (user and system), the peak memory
# (the largest resident set) and the answer (the picture held, or the
# fatal stop's message). The hole is loaded a second time with ESC typed
# at the keyboard's 600th look (its first pass takes 384).
#
#   scripts/format-bounds.sh [PROBE...]      (default: all; PROBE as named in the table)
#
# Builds the Release programs in build-bench. HEADLESS=path measures another
# build of duoscope-headless (an earlier one, for the figures before);
# MAKER=path writes the probes with another make-format-pictures, and
# PROBES=folder takes those written there by an earlier run (its
# build-bench/format-bounds/probes) instead. Sparse probes take a few
# kilobytes of disk however large they are. A load still running after
# 300 s is stopped and said so.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
if [ -z "${HEADLESS:-}" ] || [ -z "${MAKER:-}" ]; then
  build_timed_programs time -- duoscope-headless make-format-pictures
fi
headless="${HEADLESS:-$PWD/build-bench/duoscope-headless}"
maker="${MAKER:-$PWD/build-bench/make-format-pictures}"

if [ -n "${PROBES:-}" ]; then
  probe_folder=$(cd "$PROBES" && pwd)
  bench_folder format-bounds-run
else
  bench_folder format-bounds
  probe_folder="$work/probes"
  mkdir -p "$probe_folder"
  "$maker" --probes "$probe_folder"
fi
mkdir -p "$work/out"
probes=("$@")
[ ${#probes[@]} -eq 0 ] && mapfile -t probes < <(ls "$probe_folder")

printf '| Probe | File bytes | CPU s | Peak MB | Answer |\n'
printf '|---|---:|---:|---:|---|\n'
# measure PROBE SCRIPT LABEL: one load and its row of the table.
measure() {
  local folder="$probe_folder/$1" file bytes status cpu peak answer
  file=$(ls "$folder")
  bytes=$(stat -c %s "$folder/$file")
  echo "$2" >"$work/load.txt"
  rm -f "$work/out/"*
  status=0
  timeout 300 /usr/bin/time -v -o "$work/time.txt" "$headless" --all-formats --dir "$folder" --out "$work/out" \
    "$work/load.txt" >"$work/transcript.txt" 2>&1 || status=$?
  cpu=$(awk -F': ' '/User time/ { u = $2 } /System time/ { s = $2 } END { printf "%.2f", u + s }' "$work/time.txt")
  peak=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$work/time.txt")
  if [ "$status" -eq 124 ]; then
    answer="still loading after 300 s"
  elif [ -f "$work/out/s.state" ]; then
    answer=$(awk -F= '/^PicWidth=/ { w = $2 } /^PicHeight=/ { h = $2 } /^RowsHeld=/ { r = $2 }
      END { printf "%s x %s held, RowsHeld %s", w, h, r }' "$work/out/s.state")
  else
    answer=$(sed -n 4p "$work/out/final.txt" | sed 's/ *$//; s/.*\\//')
  fi
  printf '| %s%s | %s | %s | %s | %s |\n' "$file" "$3" "$bytes" "$cpu" "$peak" "$answer"
}
for probe in "${probes[@]}"; do
  measure "$probe" "DOWN ENTER @state s" ""
  case "$probe" in
    hole*) measure "$probe" "DOWN ENTER ~600 ESC @state s" ", ESC at the 600th look" ;;
  esac
done
