#!/usr/bin/env bash
# What loading one picture costs as a whole process: `duoscope-headless`
# with the script "DOWN ENTER" (start, picker, load, the first redraw, end)
# in a folder that holds only that picture, beside giflib's
# `gif2rgb -1 -o /dev/null` of the same file, and the headless run's peak
# memory.
#
#   scripts/load-cost.sh [ROUNDS]      (default 20)
#
# Builds the Release programs in build-bench, writes the benchmark
# photographs (bench-pictures) into folders of one picture each under
# build-bench/load-cost, lets them stand 3 s (so the file layer keeps their
# listings, as a folder of pictures is when the picker lists it), then takes
# perf's task-clock of both programs in turn: ROUNDS rounds of 5 runs of
# each, the median of the rounds. VmHWM is that of one more run each, and
# the headless run's private memory (Private_Clean + Private_Dirty of
# smaps_rollup, read by held-at-exit the moment it ends) of another.
# HEADLESS=path measures another build of duoscope-headless instead.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
rounds="${1:-20}"
build_timed_programs time -- duoscope-headless bench-pictures held-at-exit
headless="${HEADLESS:-$PWD/build-bench/duoscope-headless}"
held="$PWD/build-bench/bench/held-at-exit"

bench_folder load-cost
mkdir -p "$work/all" "$work/out"
build-bench/bench/bench-pictures "$work/all"
echo "DOWN ENTER" >"$work/load.txt"
sizes=(160 320 640 720)
for size in "${sizes[@]}"; do
  mkdir -p "$work/w$size"
  cp "$work/all/photo$size.gif" "$work/w$size/"
done
sleep 3

cd "$work"
printf '| Picture | duoscope-headless DOWN ENTER | gif2rgb -1 -o /dev/null | Headless / gif2rgb | Headless VmHWM | gif2rgb VmHWM | Headless private |\n'
printf '|---|---:|---:|---:|---:|---:|---:|\n'
for size in "${sizes[@]}"; do
  : >"h$size"
  : >"g$size"
  for _ in $(seq "$rounds"); do
    task_clock "$headless" --dir "w$size" --out out load.txt >>"h$size"
    task_clock gif2rgb -1 -o /dev/null "w$size/photo$size.gif" >>"g$size"
  done
  h=$(median <"h$size")
  g=$(median <"g$size")
  hwm=$(/usr/bin/time -f %M "$headless" --dir "w$size" --out out load.txt 2>&1 >/dev/null | tail -n 1)
  ghwm=$(/usr/bin/time -f %M gif2rgb -1 -o /dev/null "w$size/photo$size.gif" 2>&1 >/dev/null | tail -n 1)
  private=$("$held" "$headless" --dir "w$size" --out out load.txt 2>&1 >/dev/null |
    awk '/^private/ { print $2 }')
  awk -v s="photo$size.gif" -v h="$h" -v g="$g" -v m="$hwm" -v n="$ghwm" -v p="$private" \
    'BEGIN { printf "| %s | %.2f ms | %.2f ms | %.2f | %d kB | %d kB | %d kB |\n", s, h, g, h / g, m, n, p }'
done
